/*
 * Turns the program's arguments into checked options, and those options into a machine
 * configuration. parseCommandLine splits each argument, looks its name up in the option table and
 * passes name and value to store, which converts and checks the value. Once the loop is done it
 * settles the front end and then tests combinations, because these depend on the whole line and
 * not on the order of the arguments. buildMachineConfig works from the finished options and layers
 * machine file, settings and language onto the defaults. Both fill a local object and assign the
 * caller's only on success.
 */
#include "host/cmdline.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string_view>

#include "host/language.h"
#include "host/machinefile.h"
#include "host/localnetware.h"

namespace tarvo::host {

namespace {

enum class Takes { Nothing, Value };

// Tells the parser only whether to look for a value. Converting and storing it is left to store,
// so an option needs both an entry in the table and a branch there.
struct OptionSpec {
  std::string_view name;
  Takes takes;
};

constexpr OptionSpec kOptions[] = {
    {"--headless", Takes::Nothing}, {"--script", Takes::Value},
    {"--dir", Takes::Value},        {"--machine", Takes::Value},
    {"--set", Takes::Value},        {"--screenshot", Takes::Value},
    {"--scale", Takes::Value},      {"--fullscreen", Takes::Nothing},
    {"--help", Takes::Nothing},     {"--version", Takes::Nothing},
    {"--export-menus", Takes::Nothing}, {"--import-menus", Takes::Value},
    {"--mouse", Takes::Value},
    {"--send", Takes::Value},       {"--front-end", Takes::Value},
    {"--to", Takes::Value},         {"--hold-broadcasts", Takes::Value},
    {"--vnc", Takes::Value},        {"--vnc-view-only", Takes::Nothing},
    {"--vnc-password-file", Takes::Value}, {"--vnc-cert", Takes::Value},
    {"--vnc-key", Takes::Value},    {"--vnc-web", Takes::Value},
};

// Compares whole names, dashes included, so --head is not found and --vnc is never taken for
// --vnc-web. The result points into the static table and stays valid for the whole run.
const OptionSpec* findOption(std::string_view name) {
  for (const auto& o : kOptions)
    if (o.name == name) return &o;
  return nullptr;
}

// A TCP port 1..65535 in `value`.
bool parsePort(std::string_view value, int& port) {
  // Parsed into a local so that a refused text leaves the caller's port as it was.
  int n = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  // from_chars skips no blanks and takes no plus sign. An empty text or a number too large for int
  // shows in ec, the end test refuses 5901x, and the range test refuses 0 and 70000.
  if (ec != std::errc() || end != value.data() + value.size() || n < 1 || n > 65535) return false;
  port = n;
  return true;
}

// [ADDR:]PORT, ADDR an IPv4 address or an IPv6 one in brackets.
bool parseListenAddress(const std::string& value, Options& o, std::string& error) {
  std::string address = o.vncAddress, port = value;
  if (value.starts_with("[")) {
    const auto close = value.find("]:");
    if (close == std::string::npos) {
      error = "--vnc needs [IPV6]:PORT, not '" + value + "'";
      return false;
    }
    // In [::1]:5901 close is 4, so three characters from index 1 give ::1, and the port starts at
    // index 6, behind the bracket and the colon.
    address = value.substr(1, close - 1);
    port = value.substr(close + 2);
  } else if (const auto colon = value.rfind(':'); colon != std::string::npos) {
    address = value.substr(0, colon);
    port = value.substr(colon + 1);
  }
  // Room for the 16 bytes of an IPv6 address. Only the result of the conversion counts, the bytes
  // are not used afterwards. inet_pton resolves no names, so localhost is refused, and so is the
  // empty address in :5901.
  unsigned char raw[16];
  const int family = address.find(':') != std::string::npos ? AF_INET6 : AF_INET;
  if (::inet_pton(family, address.c_str(), raw) != 1) {
    error = "--vnc needs a numeric IPv4 or [IPv6] address, not '" + address + "'";
    return false;
  }
  if (!parsePort(port, o.vncPort)) {
    error = "--vnc needs a port from 1 to 65535, not '" + port + "'";
    return false;
  }
  // Set last: whichever half is refused, both the address and the port in `o` keep their earlier
  // values.
  o.vncAddress = address;
  return true;
}

// Stores one option's value; false with `error` when it is refused.
bool store(Options& o, std::string_view name, const std::string& value, std::string& error) {
  static constexpr int kMaxScale = 8;
  // The flag branches ignore `value`, since the parser has already refused a flag written with
  // one. File names are stored as given, without a look at whether the file exists.
  if (name == "--headless") o.headless = true;
  else if (name == "--fullscreen") o.fullscreen = true;
  else if (name == "--help") o.help = true;
  else if (name == "--version") o.version = true;
  else if (name == "--script") o.script = value;
  else if (name == "--dir") o.dir = value;
  else if (name == "--machine") o.machine = value;
  else if (name == "--screenshot") o.screenshot = value;
  else if (name == "--export-menus") o.exportMenus = true;
  else if (name == "--import-menus") o.importMenus = value;
  else if (name == "--send") o.send = value;
  else if (name == "--to") o.sendTo = value;
  else if (name == "--hold-broadcasts") o.holdBroadcasts = value;
  else if (name == "--front-end") o.frontEnd = value;
  else if (name == "--vnc") return parseListenAddress(value, o, error);
  else if (name == "--vnc-view-only") o.vncViewOnly = true;
  else if (name == "--vnc-password-file") o.vncPasswordFile = value;
  else if (name == "--vnc-cert") o.vncCert = value;
  else if (name == "--vnc-key") o.vncKey = value;
  else if (name == "--vnc-web") {
    // In Options a port of 0 stands for no browser page, so the lower bound of 1 keeps a given
    // port distinct from the default.
    if (!parsePort(value, o.vncWebPort)) {
      error = "--vnc-web needs a port from 1 to 65535, not '" + value + "'";
      return false;
    }
  }
  else if (name == "--set") {
    // The first = divides key from value: a=b=c gives the key a and the value b=c. The value may
    // be empty, the key may not. Whether the key is a known setting comes out only in
    // buildMachineConfig.
    auto eq = value.find('=');
    if (eq == std::string::npos || eq == 0) {
      error = "--set needs KEY=VALUE, not '" + value + "'";
      return false;
    }
    o.settings.emplace_back(value.substr(0, eq), value.substr(eq + 1));
  } else if (name == "--mouse") {
    if (value != "seamless" && value != "capture") {
      error = "--mouse needs seamless or capture, not '" + value + "'";
      return false;
    }
    // An explicit seamless and the default both leave mouseCapture false; mouseGiven tells them
    // apart.
    o.mouseCapture = value == "capture";
    o.mouseGiven = true;
  } else if (name == "--scale") {
    int n = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    // 0 is refused because Options uses it for a scale chosen from the desktop size. For 1.5 the
    // number ends at the point, before the end of the text, so it is refused as well.
    if (ec != std::errc() || end != value.data() + value.size() || n < 1 || n > kMaxScale) {
      error = "--scale needs a whole number from 1 to " + std::to_string(kMaxScale) + ", not '" +
              value + "'";
      return false;
    }
    o.scale = n;
  }
  // A name without a branch above also arrives here and counts as stored, so a table entry added
  // without its branch would be accepted and have no effect.
  return true;
}

// The front end `o` names (the table's first when none), its name stored in
// `o`; nullptr and `error` for a name the table lacks.
const FrontEnd* chooseFrontEnd(Options& o, FrontEndTable frontEnds, std::string& error) {
  // This refuses even --headless beside --front-end headless. An empty name reliably means not
  // given, because the parser lets no empty value through to store.
  if (o.headless && !o.frontEnd.empty()) {
    error = "--headless and --front-end exclude each other";
    return nullptr;
  }
  // Turned into a name first, so that --headless takes the same lookup as --front-end and fails
  // with a message when the table has no such entry.
  if (o.headless) o.frontEnd = "headless";
  // The default is the table's first entry. The table is tested before front(), which must not be
  // called on an empty span.
  const FrontEnd* chosen = o.frontEnd.empty() ? (frontEnds.empty() ? nullptr : frontEnds.front())
                                              : findFrontEnd(frontEnds, o.frontEnd);
  if (!chosen) {
    error = "--front-end needs " + frontEndNames(frontEnds) + ", not '" + o.frontEnd + "'";
    return nullptr;
  }
  // With the default's name filled in, later checks can compare o.frontEnd without caring whether
  // it was given or defaulted.
  o.frontEnd = chosen->name;
  return chosen;
}

}  // namespace

bool parseCommandLine(const std::vector<std::string>& args, Options& options, std::string& error,
                      FrontEndTable frontEnds) {
  Options o;
  // The views refer to the names in kOptions, not to the arguments, and are therefore valid
  // throughout the parse.
  std::vector<std::string_view> given;  // options with a value, which may be given once (--set aside)
  bool sendLast = false;                // --send's text is the next argument that is no option
  for (size_t i = 0; i < args.size(); ++i) {
    // Bound before ++i moves on to a separate value, so `arg` and `name` still refer to the option
    // itself when an error message is built.
    const std::string& arg = args[i];
    std::string_view name = arg;
    std::string value;
    bool inlineValue = false;
    // Only the first = splits, so --set=KEY=VALUE leaves KEY=VALUE as the value. The substr is
    // taken on a string_view because a substring of the string itself would be a temporary that
    // `name` outlives.
    if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
      name = std::string_view(arg).substr(0, eq);
      value = arg.substr(eq + 1);
      inlineValue = true;
    }
    const OptionSpec* known = findOption(name);
    // "--send --to WHOM TEXT": the text may come last, after the --to.
    if (!known && sendLast && !arg.starts_with("-")) {
      // Cleared so that a second loose argument is reported as unexpected.
      sendLast = false;
      o.send = arg;
      continue;
    }
    if (!known) {
      error = arg.starts_with("-") ? "unknown option '" + std::string(name) + "'"
                                   : "unexpected argument '" + arg + "'";
      return false;
    }
    // inlineValue is tested rather than `value`, so --headless= is refused just like --headless=1.
    if (known->takes == Takes::Nothing && inlineValue) {
      error = std::string(name) + " takes no value";
      return false;
    }
    if (known->takes == Takes::Value) {
      // A following option is not taken as a value; --opt=--x still can be.
      if (!inlineValue && i + 1 < args.size() && !args[i + 1].starts_with("--")) value = args[++i];
      // With --send --to room hello, the next argument starts with two dashes, so no value was
      // taken. The flag is set, --to then consumes room, and hello arrives as a loose argument and
      // becomes the text.
      if (name == "--send" && !inlineValue && value.empty() && i + 1 < args.size()) {
        sendLast = true;
        // Recorded here because the continue skips the duplicate check below; a later --send with
        // a text of its own is then refused as given twice.
        given.push_back(known->name);
        continue;
      }
      // Reached by --dir= as well as by --dir at the end of the line or before another option.
      if (value.empty()) {
        error = std::string(name) + " needs a value";
        return false;
      }
      // Settings may repeat because they are kept as a list and applied in order; a second value
      // for another option would silently replace the first.
      if (name != "--set") {
        if (std::find(given.begin(), given.end(), known->name) != given.end()) {
          error = std::string(name) + " given twice";
          return false;
        }
        given.push_back(known->name);
      }
    }
    if (!store(o, name, value, error)) return false;
  }
  // The line ended while the text was still awaited, as in --send --to room.
  if (sendLast) {
    error = "--send needs a value";
    return false;
  }
  // Has to precede the checks below, which read needsScript and the settled front-end name.
  const FrontEnd* frontEnd = chooseFrontEnd(o, frontEnds, error);
  if (!frontEnd) return false;
  // Help, version, sending and holding broadcasts are let through without a script even when the
  // chosen front end needs one.
  if (!o.help && !o.version && o.send.empty() && o.holdBroadcasts.empty() && frontEnd->needsScript &&
      o.script.empty()) {
    error = (o.headless ? std::string("--headless") : "--front-end " + o.frontEnd) +
            " needs --script FILE";
    return false;
  }
  if (!o.sendTo.empty() && o.send.empty()) {
    error = "--to goes with --send";
    return false;
  }
  if (o.frontEnd != "vnc") {
    // The arguments are scanned again because the stored options cannot tell a given --vnc from
    // the default address. An argument equal to one of these names is always the option, since a
    // separate value may not start with two dashes.
    for (const auto& vncOption : {"--vnc", "--vnc-view-only", "--vnc-password-file", "--vnc-cert",
                                  "--vnc-key", "--vnc-web"}) {
      const bool given = std::any_of(args.begin(), args.end(), [&](const std::string& a) {
        // The added = keeps --vnc from matching --vnc-web=6080.
        return a == vncOption || a.starts_with(std::string(vncOption) + "=");
      });
      if (given) {
        error = std::string(vncOption) + " needs --front-end vnc";
        return false;
      }
    }
  }
  // The reverse is allowed: a certificate without --vnc-key may have its key in the same file.
  if (!o.vncKey.empty() && o.vncCert.empty()) {
    error = "--vnc-key needs --vnc-cert FILE";
    return false;
  }
  if (o.exportMenus && !o.importMenus.empty()) {
    error = "--export-menus and --import-menus exclude each other";
    return false;
  }
  if (!o.holdBroadcasts.empty() && (!o.send.empty() || o.exportMenus || !o.importMenus.empty())) {
    error = "--hold-broadcasts goes with neither --send nor --export-menus nor --import-menus";
    return false;
  }
  // The only write to `options`; every refusal above leaves the caller's object untouched.
  options = std::move(o);
  return true;
}

// Later layers override earlier ones, and each error is prefixed with the option it came from, so
// a bad setting can be found on the command line.
bool buildMachineConfig(const Options& options, const std::string& currentDir,
                        platform::MachineConfig& config, std::string& error) {
  platform::MachineConfig c;
  if (!options.machine.empty()) {
    std::string why;
    if (!loadMachineFile(c, options.machine, why)) {
      error = "--machine " + options.machine + ": " + why;
      return false;
    }
  }
  // Applied in the order given, so for a setting that holds one value the last --set counts.
  for (const auto& [key, value] : options.settings) {
    std::string why = applySetting(c, key, value, currentDir);
    if (!why.empty()) {
      error = "--set " + key + "=" + value + ": " + why;
      return false;
    }
  }
  // Resolved only after the file and all settings, as either may change netwareLocal.
  if (c.netwareLocal) c.netware = localNetWare(readHostFacts());
  // getenv returns a null pointer for a variable that is not set, and the lambda passes this on
  // unchanged.
  const Environment environment = [](const char* name) -> const char* { return std::getenv(name); };
  // Comes last so that it sees the configuration with file and settings applied. On failure it
  // supplies `error` itself, and `config` is not assigned.
  if (!loadLanguage(c, environment, catalogueFolders(), error)) return false;
  config = std::move(c);
  return true;
}

// The literals are joined at compile time, so TARVO_VERSION must be defined as a quoted string.
std::string versionText() { return "tarvo " TARVO_VERSION "\n"; }

std::string helpText() {
  // A raw string: blanks and line breaks are printed exactly as they stand here. Limits in the
  // text are typed by hand, so a change to kMaxScale, for example, must be repeated in the line
  // for --scale.
  return R"(Usage: tarvo [OPTIONS]

Runs the menu shell once on a fresh virtual PC and exits with its exit code.

Options:
  --front-end NAME      window (the default): an SDL window on the real clock;
                        headless: no window, a virtual clock, needs --script;
                        vnc: a VNC server on the real clock, for any VNC
                        viewer and (with --vnc-web) a browser
  --vnc [ADDR:]PORT     where the VNC server listens (default: 127.0.0.1 and the
                        first free port from 5900, said on start); ADDR numeric,
                        IPv6 in brackets ([::1]:5901)
  --vnc-view-only       VNC viewers watch only; their keys and pointer are ignored
  --vnc-password-file FILE  viewers must give the password on FILE's first line
                        (VNC uses 8 characters of it); FILE must be mode 0600;
                        needed on any address but loopback
  --vnc-cert FILE       TLS (PEM certificate) for WebSocket viewers and the page
  --vnc-key FILE        its key, when not in the certificate's file
  --vnc-web PORT        serve noVNC (Debian's package novnc) on PORT too:
                        http://ADDR:PORT/vnc.html shows the shell in a browser
  --headless            short for --front-end headless
  --script FILE         feed the input from FILE; in a window its waits are real time
  --dir DIR             working directory (default: the current one)
  --machine FILE        virtual PC description, key = value lines
  --set KEY=VALUE       one machine setting; repeatable; wins over --machine
  --screenshot FILE     write the displayed frame as PNG when the run ends
  --scale N             window scale 1..8 (default: the largest up to 2 that fits)
  --fullscreen          start in full screen; Alt+Enter toggles it
  --export-menus        print the menus of the working directory as text, exit
  --import-menus FILE   write the menus of the text FILE into it, exit
  --mouse MODE          seamless (default): the shell's pointer follows the host
                        pointer over the window; capture: a click grabs the mouse
                        and its motion moves the pointer at the shell's mouse
                        speeds; Ctrl+F10 switches between the two while running
  --send TEXT           deliver TEXT as a broadcast to this user's shell that runs
                        in a window with NetWare (exit 0: taken, 1: not); with an
                        mqtt:// netware, publish it to the room's broker
  --to WHOM             with --send and an mqtt:// netware: room (the default),
                        user:NAME or station:HOST; "--send --to WHOM TEXT" also
  --hold-broadcasts FILE  while no shell runs (hmenue runs the chosen commands):
                        take this user's broadcasts for the shell these options
                        start, until SIGTERM; then write them (UTF-8, a line
                        each) to FILE for its next start (--set broadcasts=FILE)
  --help, --version     print this text or the version and exit
Every option taking a value accepts --opt VALUE and --opt=VALUE.

Machine settings (default in brackets):
  vga            vesa | vga | mono | none [vga]
  vesa.version   major * 100 + minor [102]
  vesa.oem       text [Tarvo Virtual VGA]
  dos.version    [622]
  dos.oem        [255]
  cpu            86 | 286 | 386 | 486 | pentium [pentium]
  fpu            none | 87 | 287 | 387 [387]
  xms.kb         0 = no XMS driver [16384]
  xms.version    [0x0300]
  ems            0 | 1 [0]
  mouse.type     none | bus | serial | inport | ps2 | hp [ps2]
  mouse.version  [820]
  mouse.irq      [12]
  mouse.answers24h  0 | 1: the driver knows function 24h [1]
  dos.memory.kb  free conventional memory [400]
  timedwait.refused  0 | 1: the BIOS refuses int 15h AH=83h [0]
  lock           0 | 1: a locked station: F2 and the editor of an empty
                 submenu, and F4 (the DOS shell) do nothing [0]
  lastrun.status 1..255: the status the last commands failed with, as hmenue
                 hands it to the next start [none]
  netware        none | local (this machine's host and login name) | FILE with
                 server, version, connections, revision, connection, user,
                 serial, application lines | mqtt://[USER@]HOST[:PORT]/ROOM
                 (mqtts:// for TLS): join ROOM on an MQTT broker [none]
  netware.password-file  FILE: the broker's password in its first line; mode
                 0600 or refused [none]
  netware.ca     FILE: the certificates a TLS broker is checked against
                 [the system's]
  language       de | en | auto: the language of the shell's texts; auto takes
                 the first of LANGUAGE, LC_ALL, LC_MESSAGES and LANG that
                 names one with a catalogue, else German; C and POSIX are
                 German; another code works once its catalogue is installed [auto]
  time           start of the virtual clock, ISO 8601 [2026-01-05T09:05:00]
  dos.fault      N:full | N:io | N:denied: the Nth operation that changes a
                 file fails as a full disk, an I/O error or a refusal;
                 N:read: the Nth open or read of a file fails; N:stop: the
                 Nth change and every later one fail, as if cut off there;
                 for testing what is kept [none]
  textscreen     FILE: the text screen found at start, 80 x 25 CP437 bytes
                 or UTF-8 lines [blank]
  broadcasts     FILE: messages that came while no shell ran (UTF-8, a line
                 each, the first 16), shown as broadcasts after the start;
                 hmenue hands them on [none]

Script lines (UTF-8; # starts a comment; times in milliseconds):
  key NAME          press and release a key: a..z, 0..9, F1..F12, Enter, Esc,
                    Tab, Backspace, Space, Up, Down, Left, Right, Home, End,
                    Ins, Del, PgUp, PgDn; prefixes Ctrl+, Shift+, Alt+ combine
  type TEXT         type the characters of TEXT (the rest of the line)
  click X Y         put the pointer on (X, Y) and click the left button (40 ms)
  press X Y         hold the left button down at (X, Y)
  release           let the left button go
  move DX DY        move the mouse by DX, DY mickeys
  wait MS           let MS milliseconds pass
  broadcast TEXT    a NetWare broadcast message arrives (the rest of the line)
  screenshot FILE   write the displayed frame as an RGB PNG
  colours FILE      write the colour indices 0..15 as an 8-bit grey PNG
Each line happens 10 ms after the previous one has finished: a key goes down
and comes up 1 ms later, typed characters follow each other 10 ms apart.
A script runs for at most 30 minutes of virtual time (a wait of at most
1800000 ms) and writes at most 200 pictures; a longer one is refused.

Menu text (--export-menus, --import-menus; UTF-8; # starts a comment line):
  [HMENUE.INI]      the main menu, at most 7 entries; then [UNTERp.INI] for the
                    submenu entry at position p (0..6), at most 6 entries each
  button = TEXT     starts an entry: the button's text, 1..8 characters
  hotkey = C        a character of the button text in the same case; unique in
                    the menu whatever its case; not H or Z
  text = TEXT       the line beside the button, 1..30 characters
  kind = KIND       program (the default), or submenu in the main menu
  run = LINE        one command line, stored with CR LF; repeatable; a program
                    needs one; 156 bytes in all
  tail = TEXT       the bytes after the last CR LF, when there are any
Blanks around keys and values do not count. In a value \xHH is the code page
437 byte HH (the export writes control characters, blanks at either end, 0xFF
and a backslash that would read as such an escape this way); every other
character is itself in code page 437. An import checks everything first: each
fault is printed as FILE:LINE: reason with exit status 2, and no file changes.
Submenu files of the old main menu that the new one does not name are removed,
as when the menu is saved in the setup editor.

Exit status:
  0  the shell left commands to run in HMTMP.BAT
  1  the user left the shell (or closed the window)
  2  a usage, machine or script error (the message names the line)
  3  a headless script ran out while the shell was still running

The manual page tarvo(1) describes all of this; hmenue(1) the outer loop that
runs the programs chosen in the menu.
)";
}

}  // namespace tarvo::host
