// Files that are whole or absent (files::OutputFile), read back while they
// are written and after: the name appears only at the commit, a discarded
// or failed file leaves what was there before, a replaced file keeps its
// permissions, and links are followed as the system follows them.
#include "files/output_file.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/processes/files.h"

namespace {

namespace fs = std::filesystem;

// How many names a folder holds, hidden ones (a temporary file) included.
size_t Entries(const std::string& dir) {
  return static_cast<size_t>(
      std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(OutputFile, TheNameAppearsOnlyWhenTheFileIsWhole) {
  const ScratchDir dir("output-file");
  const std::string path = dir / "new.bin";
  files::OutputFile file;
  std::string error;
  ASSERT_TRUE(file.Open(path, error, 16)) << error;
  // More than the buffer, so that bytes have reached the temporary file.
  const std::string bytes(100, 'x');
  ASSERT_TRUE(file.Write(bytes.data(), bytes.size()));
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(Entries(dir.path()), 1u);  // the temporary file beside it
  ASSERT_TRUE(file.Commit(error)) << error;
  EXPECT_EQ(ReadFile(path), bytes);
  EXPECT_EQ(Entries(dir.path()), 1u);
}

TEST(OutputFile, ADiscardedFileLeavesWhatWasThereBefore) {
  const ScratchDir dir("output-file");
  const std::string path = dir / "kept.txt";
  WriteText(path, "before");
  {
    files::OutputFile file;
    std::string error;
    ASSERT_TRUE(file.Open(path, error)) << error;
    ASSERT_TRUE(file.Write("after", 5));
    file.Discard();
  }
  {
    // One never committed goes when it does.
    files::OutputFile file;
    std::string error;
    ASSERT_TRUE(file.Open(path, error)) << error;
    ASSERT_TRUE(file.Write("after", 5));
  }
  EXPECT_EQ(ReadFile(path), "before");
  EXPECT_EQ(Entries(dir.path()), 1u);
}

TEST(OutputFile, AReplacedFileKeepsItsPermissions) {
  const ScratchDir dir("output-file");
  const std::string path = dir / "mode.txt";
  WriteText(path, "old");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  files::OutputFile file;
  std::string error;
  ASSERT_TRUE(file.Open(path, error)) << error;
  ASSERT_TRUE(file.Write("new", 3));
  ASSERT_TRUE(file.Commit(error)) << error;
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadFile(path), "new");
}

// A link, one that points at nothing yet included, stays a link: the file
// is made where it points.
TEST(OutputFile, LinksAreFollowedToTheFileTheyName) {
  const ScratchDir dir("output-file");
  fs::create_directory(dir / "real");
  fs::create_symlink(dir / "real/target.txt", dir / "dangling");
  fs::create_directory_symlink(dir / "real", dir / "folder");
  // The scratch folder's own path, its links followed.
  const std::string real = fs::canonical(dir.path()).string();
  EXPECT_EQ(files::FollowLinks(dir / "dangling"), real + "/real/target.txt");
  EXPECT_EQ(files::FollowLinks(dir / "folder/../folder/x/y"),
            real + "/real/x/y");
  files::OutputFile file;
  std::string error;
  ASSERT_TRUE(file.Open(dir / "dangling", error)) << error;
  ASSERT_TRUE(file.Write("through", 7));
  ASSERT_TRUE(file.Commit(error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
  EXPECT_EQ(ReadFile(dir / "real/target.txt"), "through");
}

TEST(OutputFile, WhatCannotBeOpenedOrWrittenSaysWhy) {
  const ScratchDir dir("output-file");
  files::OutputFile file;
  std::string error;
  EXPECT_FALSE(file.Open(dir.path(), error));
  EXPECT_NE(error.find("is a directory"), std::string::npos) << error;
  EXPECT_FALSE(file.Open(dir / "no/such/folder/file", error));
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
  // A write that fails (the device is full) removes the file at once, and
  // the commit says so.
  ASSERT_TRUE(file.Open("/dev/full", error)) << error;
  EXPECT_FALSE(file.Write("x", 1) && file.Flush());
  EXPECT_TRUE(file.Failed());
  EXPECT_FALSE(file.Commit(error));
  EXPECT_NE(error.find("writing \"/dev/full\" failed"), std::string::npos)
      << error;
}

}  // namespace
