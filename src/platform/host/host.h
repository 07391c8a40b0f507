#pragma once

#include <string>
#include <string_view>

#include "platform/host/date.h"

namespace wl::host {

enum class Icon { kInformation, kCritical, kExclamation, kQuestion };

// The screen's mouse pointer is a state, not a stack: the last call wins.
enum class Pointer { kDefault, kHourglass };

// The choice made in a box with Yes, No and Cancel.
enum class Answer { kYes, kNo, kCancel };

struct Version {
  int major = 0;
  int minor = 0;
  int revision = 0;
};

// The one way the system talks to the person and the machine: message boxes, the mouse
// pointer, letting waiting window events run, the clock and the program's own facts.
// Texts are UTF-8. Implementations: QtHost (the window), TerminalHost (the command line)
// and RecordingHost (tests).
class Host {
 public:
  virtual ~Host() = default;

  // Shows a modal box with one OK button; returns when the person has closed it.
  virtual void ShowMessage(std::string_view text, std::string_view title, Icon icon) = 0;
  // Shows a modal box with a Yes and a No button (Yes the default); answers true for Yes.
  // Returns when the person has chosen.
  virtual bool AskYesNo(std::string_view text, std::string_view title, Icon icon) = 0;
  // Shows a modal box with Yes, No and Cancel (Yes the default); closing it without choosing
  // (Escape, the close box) is Cancel. Returns when the person has chosen.
  virtual Answer AskYesNoCancel(std::string_view text, std::string_view title, Icon icon) = 0;
  virtual void SetPointer(Pointer pointer) = 0;
  // Lets the window system process the events that are waiting. Must cost next to nothing
  // when none are waiting: the conversion yields after every row.
  virtual void Yield() = 0;
  // Today's calendar date in local time; read again on every call.
  virtual Date Today() = 0;
  // The folder that holds the running program, without a trailing separator.
  virtual std::string ProgramDirectory() = 0;
  virtual Version ProgramVersion() = 0;
};

// Facts of the running process, shared by the implementations.
std::string ExecutableDirectory();
Version BuildVersion();
Date LocalToday();

}  // namespace wl::host
