// The processor model and its tiny BIOS and DOS on libx86emu. libx86emu
// runs every instruction of a 386 and more; the code hook, called before
// each instruction, refuses what the chosen class lacks, counts, and puts
// FLAGS right after the instructions that show or load them.
#include "tests/support/machines/cpu_model.h"

#include <x86emu.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace cpu_model {

namespace {

// Input Status 1 and its vertical retrace bit.
constexpr uint16_t InputStatus1 = 0x3DA;
constexpr uint8_t RetraceBit = 0x08;

std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// The segment overrides, LOCK (F0h), the repeats (F2h and F3h), and the 386's operand and address
// sizes (66h and 67h).
bool IsPrefix(uint8_t b) {
  switch (b) {
    case 0x26:
    case 0x2E:
    case 0x36:
    case 0x3E:
    case 0xF0:
    case 0xF2:
    case 0xF3:
    case 0x64:
    case 0x65:
    case 0x66:
    case 0x67:
      return true;
    default:
      return false;
  }
}

// MOVS and CMPS, then STOS, LODS and SCAS, then INS and OUTS. A8h and A9h, in the gap, are TEST.
bool IsStringOp(uint8_t op) {
  return (op >= 0xA4 && op <= 0xA7) || (op >= 0xAA && op <= 0xAF) ||
         (op >= 0x6C && op <= 0x6F);
}

// The two-byte opcodes (0Fh xx) an 80386 has.
bool Is386TwoByte(uint8_t op) {
  if (op == 0x01 || op == 0x06) return true;
  if (op >= 0x20 && op <= 0x23) return true;
  if (op == 0x24 || op == 0x26) return true;
  if (op >= 0x80 && op <= 0x9F) return true;  // Jcc near, SETcc
  switch (op) {
    case 0xA0:  // PUSH FS
    case 0xA1:  // POP FS
    case 0xA3:  // BT
    case 0xA4:  // SHLD
    case 0xA5:
    case 0xA8:  // PUSH GS
    case 0xA9:  // POP GS
    case 0xAB:  // BTS
    case 0xAC:  // SHRD
    case 0xAD:
    case 0xAF:  // IMUL
    case 0xB2:  // LSS
    case 0xB3:  // BTR
    case 0xB4:  // LFS
    case 0xB5:  // LGS
    case 0xB6:  // MOVZX
    case 0xB7:
    case 0xBA:  // BT group
    case 0xBB:  // BTC
    case 0xBC:  // BSF
    case 0xBD:  // BSR
    case 0xBE:  // MOVSX
    case 0xBF:
      return true;
    default:
      return false;
  }
}

}  // namespace

const char* EndingName(Ending ending) {
  switch (ending) {
    case Ending::Exited:
      return "exited";
    case Ending::NotOnProcessor:
      return "an instruction not on this processor";
    case Ending::WaitingForKey:
      return "waiting for a key";
    case Ending::Stopped:
      return "stopped";
    case Ending::OutOfBudget:
      return "out of its instruction budget";
    case Ending::Unsupported:
      return "a call the model does not take";
  }
  return "?";
}

std::string RefusedInstruction(Processor processor, const uint8_t* bytes) {
  int k = 0;
  // The limit matches the one in Hooks::Code, so both find the same opcode, and it keeps the reads
  // after the prefixes inside that hook's 16-byte buffer.
  while (k < 12 && IsPrefix(bytes[k])) {
    const uint8_t p = bytes[k];
    if (processor != Processor::I80386 && p >= 0x64 && p <= 0x67) {
      const char* what[] = {"FS segment prefix", "GS segment prefix",
                            "operand-size prefix", "address-size prefix"};
      return std::string("80386 ") + what[p - 0x64] + " " + Hex(p, 2) + "h";
    }
    ++k;
  }
  const uint8_t op = bytes[k];
  // Bits 3 to 5 of the ModRM byte: in 8Eh C8h, C8h gives 1, which is CS. For opcodes without a
  // ModRM byte the value means nothing, and the checks below do not use it there.
  const uint8_t reg = (bytes[k + 1] >> 3) & 7;
  if ((op >= 0xD8 && op <= 0xDF) || op == 0x9B) {
    return "x87 instruction " + Hex(op, 2) + "h (no coprocessor)";
  }
  const bool only8086 = processor == Processor::I8086;
  if (op == 0x0F) {
    const uint8_t second = bytes[k + 1];
    if (only8086) return "80286 two-byte opcode 0Fh " + Hex(second, 2) + "h";
    // SLDT and its group, LAR and LSL raise the invalid-opcode fault in
    // real mode on both.
    if (second == 0x00 || second == 0x02 || second == 0x03) {
      return "protected-mode opcode 0Fh " + Hex(second, 2) + "h";
    }
    if (processor == Processor::I80286) {
      // The SGDT and LMSW group, LOADALL and CLTS, which an 80286 has in real mode.
      if (second == 0x01 || second == 0x05 || second == 0x06) return "";
      return "80386 opcode 0Fh " + Hex(second, 2) + "h";
    }
    if (Is386TwoByte(second)) return "";
    return "80486 or later opcode 0Fh " + Hex(second, 2) + "h";
  }
  // Opcodes no class here has, or only later ones.
  if (op == 0xD6 || op == 0xF1) return "undefined opcode " + Hex(op, 2) + "h";
  if (op == 0x63 && processor != Processor::I80386) {
    return "opcode 63h (ARPL, protected mode only)";
  }
  // PUSHA, POPA and BOUND; PUSH and IMUL with immediates, INS and OUTS; shifts by an immediate
  // count; ENTER and LEAVE.
  const bool added186 = (op >= 0x60 && op <= 0x62) ||
                        (op >= 0x68 && op <= 0x6F) || op == 0xC0 ||
                        op == 0xC1 || op == 0xC8 || op == 0xC9;
  if (added186 && only8086) return "80186 instruction " + Hex(op, 2) + "h";
  // MOV to or from a segment register: FS and GS are the 386's; none
  // loads CS.
  if (op == 0x8E && reg == 1) return "MOV to CS";
  if ((op == 0x8C || op == 0x8E) && reg >= 4) {
    if (processor != Processor::I80386 || reg >= 6) {
      return "segment register " + std::to_string(reg) + " in " + Hex(op, 2) +
             "h";
    }
  }
  if (op == 0xFE && reg >= 2) return "undefined FEh /" + std::to_string(reg);
  if (op == 0xFF && reg == 7) return "undefined FFh /7";
  return "";
}

std::vector<uint8_t> ReadImage(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Owns the libx86emu instance. The header only declares it, so users of the header do not need
// x86emu.h.
struct Machine::Emulator {
  x86emu_t* x86 = nullptr;
  x86emu_memio_handler_t memory = nullptr;  // libx86emu's own
  ~Emulator() {
    if (x86 != nullptr) x86emu_done(x86);
  }
};

struct Machine::Hooks {
  // libx86emu calls plain functions, so the Machine comes back out of the pointer its constructor
  // stored in `_private`.
  static Machine& Of(x86emu_t* emu) {
    return *static_cast<Machine*>(emu->_private);
  }

  // 1000h:0100h gives 10100h. The sum is not wrapped at 1 MB: FFFFh:0010h gives 100000h.
  static uint32_t Linear(uint16_t segment, uint32_t offset) {
    return (static_cast<uint32_t>(segment) << 4) + offset;
  }

  static void SetFlag(x86emu_t* emu, uint32_t flag, bool on) {
    if (on) {
      emu->x86.R_FLG |= flag;
    } else {
      emu->x86.R_FLG &= ~flag;
    }
  }

  // Records the ending but does not halt the emulator: the code hook must also return 1, and the
  // interrupt hook must call x86emu_stop.
  static void End(Machine& m, Ending ending, std::string why = "") {
    m.ending_ = ending;
    m.ended_ = true;
    m.why_ = std::move(why);
  }

  // In the code hook this is the instruction about to run; for an INT it is the one after it,
  // since IP has already moved on.
  static std::string Where(x86emu_t* emu) {
    return " at " + Hex(emu->x86.R_CS, 4) + ":" + Hex(emu->x86.R_IP, 4);
  }

  // FLAGS bits 12 to 15 as this class shows them, given what was loaded.
  static uint16_t HighFlags(Processor processor, uint16_t loaded) {
    // A program that loads F000h with POPF and reads it back with PUSHF sees F000h, 0000h or 7000h
    // in these bits, by class.
    switch (processor) {
      case Processor::I8086:
        return 0xF000;
      case Processor::I80286:
        return 0x0000;
      case Processor::I80386:
        return loaded & 0x7000;
    }
    return 0;
  }

  // Before each instruction: the last one's count and FLAGS put right, then
  // this one checked against the processor.
  static int Code(x86emu_t* emu) {
    Machine& m = Of(emu);
    auto& x = emu->x86;
    // The instruction itself was counted before it ran, so its iterations less one are added: REP
    // MOVSB with CX = 80 leaves CX at 0 and adds 79. One that stops early counts the iterations it
    // made, and one with a count of 0 still counts as one.
    if (m.repeatPending_) {
      const uint32_t left = m.repeatWide_ ? x.R_ECX : x.R_CX;
      const uint64_t ran = m.repeatCount_ - left;
      if (ran > 1) m.instructions_ += ran - 1;
      m.repeatPending_ = false;
    }
    // PUSHF has just run, so its word is on top of the stack. The low 12 bits stay as pushed; the
    // copy in the register is left alone.
    if (m.flagsFix_ == FlagsFix::Pushed) {
      const uint32_t at = Linear(x.R_SS, x.R_SP);
      const uint16_t pushed = static_cast<uint16_t>(
          (x86emu_read_word(emu, at) & 0x0FFF) |
          HighFlags(m.options_.processor, static_cast<uint16_t>(x.R_FLG)));
      x86emu_write_word(emu, at, pushed);
    } else if (m.flagsFix_ == FlagsFix::Loaded) {
      x.R_FLG = (x.R_FLG & ~0xF000u) |
                HighFlags(m.options_.processor, static_cast<uint16_t>(x.R_FLG));
    }
    m.flagsFix_ = FlagsFix::None;

    if (m.ended_) return 1;
    // Cleared here so that the next Run() goes on. A Stop() made before Run() ends that run before
    // its first instruction.
    if (m.stopRequested_) {
      m.stopRequested_ = false;
      End(m, Ending::Stopped);
      return 1;
    }
    // Tested after the repeats are added: a long REP may carry the count past the budget, but
    // nothing more runs after it.
    if (m.instructions_ >= m.budgetEnd_) {
      End(m, Ending::OutOfBudget);
      return 1;
    }

    // The prefixes, the opcode and the two bytes after it: all that the
    // checks below read.
    uint8_t bytes[16] = {};
    const uint32_t ip = Linear(x.R_CS, x.R_IP);
    auto fetch = [&](int k) {
      // Reads without the permission checks, since the bytes after the opcode may not belong to
      // the instruction at all.
      bytes[k] = static_cast<uint8_t>(x86emu_read_byte_noperm(emu, ip + k));
    };
    int opcodeAt = 0;
    // `opcodeAt` reaches 12 at most, so the two fetches after the loop end at index 14 of the 16.
    for (fetch(0); IsPrefix(bytes[opcodeAt]) && opcodeAt < 12;) {
      fetch(++opcodeAt);
    }
    fetch(opcodeAt + 1);
    fetch(opcodeAt + 2);
    std::string refused = RefusedInstruction(m.options_.processor, bytes);
    if (!refused.empty()) {
      End(m, Ending::NotOnProcessor, refused + Where(emu));
      return 1;
    }

    bool repeated = false;
    bool wide = false;
    // An address-size prefix makes a repeated string instruction count in ECX instead of CX.
    for (int k = 0; k < opcodeAt; ++k) {
      if (bytes[k] == 0xF2 || bytes[k] == 0xF3) repeated = true;
      if (bytes[k] == 0x67) wide = true;
    }
    const uint8_t op = bytes[opcodeAt];
    // Reached once the instruction is accepted, so a refused one is not counted.
    ++m.instructions_;
    // The count register is saved now because the instruction uses it up; the next call of this
    // hook works out the difference.
    if (repeated && IsStringOp(op)) {
      m.repeatPending_ = true;
      m.repeatWide_ = wide;
      m.repeatCount_ = wide ? x.R_ECX : x.R_CX;
    }
    // PUSHF, then POPF and IRET. They have not run yet, so the correction waits for the next call.
    if (op == 0x9C) m.flagsFix_ = FlagsFix::Pushed;
    if (op == 0x9D || op == 0xCF) m.flagsFix_ = FlagsFix::Loaded;
    return 0;
  }

  // The high bits of `type` tell the kind of access and its low byte the width. Memory goes on to
  // libx86emu's own handler; ports are answered here.
  static unsigned Memio(x86emu_t* emu, u32 addr, u32* val, unsigned type) {
    Machine& m = Of(emu);
    const unsigned kind = type & ~0xFFu;
    if (kind != X86EMU_MEMIO_I && kind != X86EMU_MEMIO_O) {
      return m.emulator_->memory(emu, addr, val, type);
    }
    const unsigned width = (type & 0xFF) == X86EMU_MEMIO_8    ? 1
                           : (type & 0xFF) == X86EMU_MEMIO_16 ? 2
                                                              : 4;
    if (kind == X86EMU_MEMIO_I) {
      uint32_t value = 0;
      // A wider access is split into bytes at successive ports, lowest first: OUT DX, AX with DX =
      // 3D4h and AX = 0A0Ch writes 0Ch to 3D4h and 0Ah to 3D5h.
      for (unsigned b = 0; b < width; ++b) {
        const uint16_t port = static_cast<uint16_t>(addr + b);
        uint8_t byte = 0;
        if (!(m.portRead_ && m.portRead_(port, byte)) && port == InputStatus1) {
          // The first read shows the bit set and the next one clear, so a loop waiting for either
          // state ends. Reads the hook answers do not turn it.
          m.retraceStatus_ ^= RetraceBit;
          byte = m.retraceStatus_;
        }
        value |= static_cast<uint32_t>(byte) << (8 * b);
      }
      *val = value;
    } else {
      for (unsigned b = 0; b < width; ++b) {
        if (m.portWrite_) {
          m.portWrite_(static_cast<uint16_t>(addr + b),
                       static_cast<uint8_t>(*val >> (8 * b)));
        }
      }
    }
    return 0;
  }

  static void Unsupported(x86emu_t* emu, uint8_t vector) {
    Machine& m = Of(emu);
    End(m, Ending::Unsupported,
        "int " + Hex(vector, 2) + "h AX=" + Hex(emu->x86.R_AX, 4) + "h" +
            Where(emu));
    x86emu_stop(emu);
  }

  // Returning 1 tells libx86emu the interrupt is dealt with, so it does not go through the vector
  // table, which holds no handlers of the model's.
  static int Interrupt(x86emu_t* emu, u8 vector, unsigned type) {
    Machine& m = Of(emu);
    auto& x = emu->x86;
    if ((type & 0xFF) != INTR_TYPE_SOFT) {
      End(m, Ending::Unsupported,
          "processor exception " + std::to_string(vector) + Where(emu));
      x86emu_stop(emu);
      return 1;
    }
    switch (vector) {
      case 0x10:
        if (x.R_AH == 0x0F) {
          x.R_AL = m.videoMode_;
          x.R_AH = 80;
          x.R_BH = 0;
        } else if (x.R_AH == 0x00) {
          // Bit 7 asks a BIOS to keep the video memory. It is dropped from the mode, and memory is
          // left alone either way.
          m.videoMode_ = x.R_AL & 0x7F;
        } else if (x.R_AX == 0x1A00) {
          // Left unanswered, AL keeps the 00h of the call, which a program can tell from 1Ah.
          if (m.options_.displayCombination) {
            x.R_AL = 0x1A;
            x.R_BX = 0x0008;
          }
        } else {
          Unsupported(emu, vector);
        }
        return 1;
      case 0x15:
        if (x.R_AX == 0x8300) {
          // The interval in CX:DX is not read: Run() sets the flag at ES:BX when a HLT returns
          // control to it.
          m.eventPending_ = true;
          m.eventFlag_ = Linear(x.R_ES, x.R_BX);
          SetFlag(emu, F_CF, false);
        } else if (x.R_AX == 0x8301) {
          m.eventPending_ = false;
          SetFlag(emu, F_CF, false);
        } else {
          Unsupported(emu, vector);
        }
        return 1;
      case 0x16:
        if (x.R_AH == 0x00) {
          if (m.keys_.empty()) {
            // Asked again at the next Run(), once a key is there.
            x.R_IP = static_cast<uint16_t>(x.R_IP - 2);
            End(m, Ending::WaitingForKey);
            x86emu_stop(emu);
            return 1;
          }
          // The cast keeps a character above 7Fh from being sign-extended into AH: E9h gives AX =
          // 00E9h.
          x.R_AX = static_cast<uint8_t>(m.keys_.front());
          m.keys_.erase(0, 1);
        } else if (x.R_AH == 0x01) {
          // The zero flag tells that no key waits. A waiting key is shown but stays queued for
          // function 00h.
          SetFlag(emu, F_ZF, m.keys_.empty());
          if (!m.keys_.empty()) x.R_AX = static_cast<uint8_t>(m.keys_[0]);
        } else {
          Unsupported(emu, vector);
        }
        return 1;
      case 0x20:
        m.exitCode_ = 0;
        End(m, Ending::Exited);
        x86emu_stop(emu);
        return 1;
      case 0x21:
        if (x.R_AH == 0x40 && x.R_BX == 1) {
          for (uint16_t k = 0; k < x.R_CX; ++k) {
            // The offset wraps at 64 KB, so a text that runs past FFFFh goes on at offset 0 of DS.
            m.output_.push_back(static_cast<char>(x86emu_read_byte_noperm(
                emu, Linear(x.R_DS, static_cast<uint16_t>(x.R_DX + k)))));
          }
          x.R_AX = x.R_CX;
          SetFlag(emu, F_CF, false);
        } else if (x.R_AH == 0x4C) {
          m.exitCode_ = x.R_AL;
          End(m, Ending::Exited);
          x86emu_stop(emu);
        } else {
          Unsupported(emu, vector);
        }
        return 1;
      default:
        Unsupported(emu, vector);
        return 1;
    }
  }
};

Machine::Machine(const Options& options)
    : options_(options), emulator_(std::make_unique<Emulator>()) {
  keys_ = options.keys;
  emulator_->x86 = x86emu_new(X86EMU_PERM_R | X86EMU_PERM_W | X86EMU_PERM_X,
                              X86EMU_PERM_R | X86EMU_PERM_W);
  x86emu_t* emu = emulator_->x86;
  // The hooks find this object through the pointer, so it has to stay at its address while the
  // emulator lives.
  emu->_private = this;
  // Setting a handler returns the one it replaces, which Memio needs for memory accesses.
  emulator_->memory = x86emu_set_memio_handler(emu, Hooks::Memio);
  x86emu_set_code_handler(emu, Hooks::Code);
  x86emu_set_intr_handler(emu, Hooks::Interrupt);
}

// Defined here, where Emulator is complete, as unique_ptr needs in order to delete it.
Machine::~Machine() = default;

void Machine::LoadCom(const std::vector<uint8_t>& image) {
  x86emu_t* emu = emulator_->x86;
  const uint16_t segment = options_.segment;
  const uint32_t base = Hooks::Linear(segment, 0);
  auto& x = emu->x86;
  // This comes before the PSP and the image, which then overwrite their part of it. The generator
  // needs a seed other than 0, since 0 would stay 0.
  if (options_.garbage) {
    // A 16-bit xorshift generator with a fixed seed.
    uint16_t state = 0xACE1;
    for (uint32_t at = 0; at < 0xA0000; ++at) {
      state ^= static_cast<uint16_t>(state << 7);
      state ^= static_cast<uint16_t>(state >> 9);
      state ^= static_cast<uint16_t>(state << 8);
      x86emu_write_byte(emu, at, state & 0xFF);
    }
    // The low halves stay 0, so the 16-bit registers are the same with garbage or without.
    x.R_EAX = 0xDEAD0000;
    x.R_EBX = 0xBEEF0000;
    x.R_ECX = 0xCAFE0000;
    x.R_EDX = 0xD00D0000;
    x.R_ESI = 0x9E370000;
    x.R_EDI = 0x7F4A0000;
    x.R_EBP = 0xF00D0000;
    x86emu_set_seg_register(emu, x.R_FS_SEL, 0x1234);
    x86emu_set_seg_register(emu, x.R_GS_SEL, 0x5678);
  }
  for (uint32_t k = 0; k < 0x100; ++k) x86emu_write_byte(emu, base + k, 0);
  x86emu_write_byte(emu, base, 0xCD);  // INT 20h, as every PSP begins
  x86emu_write_byte(emu, base + 1, 0x20);
  x86emu_write_word(emu, base + 2, options_.memoryEnd);
  for (size_t k = 0; k < image.size(); ++k) {
    x86emu_write_byte(emu, base + 0x100 + static_cast<uint32_t>(k), image[k]);
  }
  for (sel_t* s : {x.R_CS_SEL, x.R_DS_SEL, x.R_ES_SEL, x.R_SS_SEL}) {
    x86emu_set_seg_register(emu, s, segment);
  }
  x.R_EIP = 0x100;
  x.R_ESP = options_.garbage ? 0x5A5AFFFE : 0xFFFE;
  // A near RET at the end of the program pops this 0, jumps to the INT 20h at offset 0 and so
  // exits with code 0.
  x86emu_write_word(emu, base + 0xFFFE, 0);
  // Interrupts enabled and bit 1, which is always set, under the class's own high bits: F202h on
  // an 8086.
  x.R_FLG = 0x0202 | Hooks::HighFlags(options_.processor, 0);
  if (options_.garbage) x.R_FLG |= F_DF;
}

Ending Machine::Run(uint64_t budget) {
  x86emu_t* emu = emulator_->x86;
  budgetEnd_ = instructions_ + budget;
  ended_ = false;
  for (;;) {
    // A return without an ending is a HLT. With no event pending the program simply goes on after
    // it.
    x86emu_run(emu, 0);
    if (ended_) return ending_;
    // libx86emu returns after a HLT: the next interrupt the machine would
    // take is the event wait's, so its flag is set.
    if (eventPending_) {
      // Bit 7 is set and the other bits of the program's byte are kept. The event is then used up,
      // so a later HLT sets nothing until function 83h is called again.
      x86emu_write_byte(emu, eventFlag_,
                        x86emu_read_byte(emu, eventFlag_) | 0x80);
      eventPending_ = false;
    }
  }
}

std::vector<uint8_t> Machine::Read(uint16_t segment, uint16_t offset,
                                   uint16_t count) const {
  std::vector<uint8_t> bytes(count);
  // The offset wraps inside the segment: two bytes from FFFFh are those at FFFFh and 0000h.
  for (uint16_t k = 0; k < count; ++k) {
    bytes[k] = static_cast<uint8_t>(x86emu_read_byte_noperm(
        emulator_->x86,
        Hooks::Linear(segment, static_cast<uint16_t>(offset + k))));
  }
  return bytes;
}

}  // namespace cpu_model
