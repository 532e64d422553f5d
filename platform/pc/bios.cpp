// The emulated PC's BIOS: int 10h (video: get mode, set mode, read display
// combination), int 15h function 83h (the event wait) and int 16h (the
// keyboard buffer), over the machine's VGA, clock and keyboard buffer.
#include "platform/pc/clock.h"
#include "platform/pc/machine_internal.h"
#include "platform/pc/vga.h"
#include "platform/platform.h"

namespace pc {

void Machine::Interrupt(uint8_t vector, BiosRegs& regs) {
  Sync();
  switch (vector) {
    case 0x10:
      VideoService(regs);
      break;
    case 0x15:
      SystemService(regs);
      break;
    case 0x16:
      KeyboardService(regs);
      break;
    default:
      regs.carry = 1;
      break;
  }
}

// ----------------------------------------------------------------- int 10h

void Machine::VideoService(BiosRegs& regs) {
  const uint8_t ah = regs.ax >> 8;
  const uint8_t al = regs.ax & 0xFF;
  switch (ah) {
    case 0x00:
      SetMode(al & 0x7F);
      break;
    case 0x0F: {
      const uint8_t columns = videoMode_ == 0x13 ? 40 : 80;
      regs.ax = static_cast<uint16_t>(columns << 8 | videoMode_);
      regs.bx &= 0x00FF;
      break;
    }
    case 0x1A:
      // Read display combination: a VGA answers with the function code in
      // AL and the active display in BL; an older adapter does not know the
      // call and leaves the registers alone.
      if (al == 0x00 && options_.display != Display::None) {
        regs.ax = static_cast<uint16_t>((regs.ax & 0xFF00) | 0x1A);
        regs.bx = options_.display == Display::Color ? 0x0008 : 0x0007;
      }
      break;
    default:
      break;
  }
}

void Machine::SetMode(uint8_t mode) {
  videoMode_ = mode;
  if (mode == 0x13) {
    VgaSetMode13h();
    latchedStart_ = 0;
    const bool wasPlanar = planar_;
    planar_ = true;
    planarFirst_ = nextRetrace_;
    modeSetAt_ = now_;
    if (wall_ != nullptr) modeSetWall_ = wall_->Now();
    if (!wasPlanar) observer_.PlanarMode(true);
  } else {
    VgaSetTextMode();
    if (planar_) {
      planar_ = false;
      observer_.PlanarMode(false);
    }
  }
}

// ----------------------------------------------------------------- int 15h

void Machine::SystemService(BiosRegs& regs) {
  const uint8_t ah = regs.ax >> 8;
  const uint8_t al = regs.ax & 0xFF;
  if (ah != 0x83) {
    regs.ax = static_cast<uint16_t>(0x8600 | al);  // function not supported
    regs.carry = 1;
    return;
  }
  if (al == 0x01) {  // cancel the event wait
    timerActive_ = false;
    SetDueAt(NextEventTime());
    regs.carry = 0;
    return;
  }
  if (timerActive_ || regs.esbx == nullptr) {
    // An interval is already running: the BIOS refuses, as a PC does.
    regs.carry = 1;
    return;
  }
  const uint64_t micros = static_cast<uint64_t>(regs.cx) << 16 | regs.dx;
  timerActive_ = true;
  timerEnd_ = now_ + MicrosToDots(micros);
  timerFlag_ = regs.esbx;
  SetDueAt(NextEventTime());
  regs.carry = 0;
}

// ----------------------------------------------------------------- int 16h

void Machine::KeyboardService(BiosRegs& regs) {
  const uint8_t ah = regs.ax >> 8;
  switch (ah) {
    case 0x00:
    case 0x10:
      if (keys_.empty()) {
        observer_.NoKeystrokeWaiting(KeyLook::Read, KeyCanArrive());
        Sync();  // a request to end, made by the observer
      }
      while (keys_.empty()) {
        if (!KeyCanArrive()) EndForKeystroke();
        AdvanceTo(NextEventTime(), true);
      }
      regs.ax = keys_.front();
      keys_.pop_front();
      break;
    case 0x01:
    case 0x11:
      if (keys_.empty()) {
        observer_.NoKeystrokeWaiting(KeyLook::Check, KeystrokeCanCome());
        Sync();
      }
      regs.zero = keys_.empty() ? 1 : 0;
      if (!keys_.empty()) regs.ax = keys_.front();
      break;
    case 0x02:
      regs.ax &= 0xFF00;  // no shift key held
      break;
    default:
      break;
  }
}

// Whether a keystroke can arrive while a key read waits. A person may type
// on a paced run; otherwise only the scheduled keystrokes can come, and only
// in the planar mode, which a program that waits cannot enter.
bool Machine::KeyCanArrive() const {
  if (wall_ != nullptr && options_.keyboard) return true;
  return !arrivals_.empty() || (planar_ && nextKey_ < schedule_.size());
}

// Whether a keystroke can still come at all: a check for a key does not
// stop the program, which may still enter the planar mode, where the
// scheduled keystrokes arrive.
bool Machine::KeystrokeCanCome() const {
  if (wall_ != nullptr && options_.keyboard) return true;
  return !keys_.empty() || !arrivals_.empty() || nextKey_ < schedule_.size();
}

// A key read that nothing can answer would wait for ever: on the virtual
// clock there is no moment at which it could end, and on a paced one no one
// to type. The machine ends the run, and says why in the outcome.
void Machine::EndForKeystroke() const {
  throw Halt{StoppedExitCode,
             "the program waits for a keystroke that can never come", true};
}

}  // namespace pc

void BiosInterrupt(uint8_t vector, BiosRegs& regs) {
  pc::PutDownWrites();
  pc::M().Interrupt(vector, regs);
}
