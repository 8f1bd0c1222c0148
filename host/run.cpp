#include "host/run.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "host/broadcastchannel.h"
#include "host/cmdline.h"
#include "host/heldbroadcasts.h"
#include "host/hostinput.h"
#include "host/machinefile.h"
#include "host/netwareroom.h"
#include "host/png.h"
#include "host/script.h"
#include "host/scriptrunner.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/scanout.h"

namespace tarvo::host {

namespace {

// Export or import the menus of `dir` and exit; no front end, no program.
int runMenuText(const Options& options, const MenuText& menuText, const platform::MachineConfig& config,
                const std::filesystem::path& dir, std::ostream& out, std::ostream& err) {
  if (!(options.exportMenus ? bool(menuText.exportMenus) : bool(menuText.importMenus))) {
    err << "tarvo: the menu text is not built\n";
    return 2;
  }
  platform::Machine machine(config, platform::Clock::makeVirtual(config.time));
  machine.dos().setWorkingDirectory(dir.lexically_normal().string());
  if (options.exportMenus) return menuText.exportMenus(machine, out, err);
  // Far more than eight menus of the longest entries take, so that a wrong
  // file of any size costs no more than this to read.
  constexpr size_t kMaxMenuTextBytes = 1 << 20;
  std::string text, error;
  if (!readSmallFile(options.importMenus, text, error, kMaxMenuTextBytes)) {
    err << "tarvo: --import-menus " << error << '\n';
    return 2;
  }
  return menuText.importMenus(machine, text, options.importMenus, err);
}

// tarvo --send: through the room's broker, or to this user's shell.
int sendMessage(const Options& options, const platform::MachineConfig& config, const RoomLink& roomLink,
                std::ostream& err) {
  if (!config.netwareRoom) {
    if (options.sendTo.empty()) return sendBroadcast(broadcastSocketPath(), options.send, err);
    err << "tarvo: --to needs netware = mqtt://... (see tarvo --help)\n";
    return 2;
  }
  std::string error;
  const std::string topic = addressedTopic(*config.netwareRoom,
                                           options.sendTo.empty() ? "room" : options.sendTo, error);
  if (topic.empty()) {
    err << "tarvo: " << error << " (see tarvo --help)\n";
    return 2;
  }
  if (!roomLink.send) {
    err << "tarvo: this tarvo is built without MQTT\n";
    return 1;
  }
  return roomLink.send(config, readHostFacts(), topic, options.send, err);
}

// tarvo --hold-broadcasts: while the outer loop runs the commands, this
// user's broadcasts for the shell the options start wait for its next start.
// Over a room's broker they wait there; a front end without the channel
// (headless) takes none.
int holdMessages(const Options& options, const platform::MachineConfig& config, const FrontEnd& frontEnd,
                 std::ostream& err) {
  if (!config.netware || config.netwareRoom || frontEnd.broadcasts != FrontEnd::Broadcasts::Channel) return 0;
  // Before the socket is there: a stop that comes at once still removes it.
  const StopSignals stop;
  std::string error;
  std::unique_ptr<BroadcastChannel> channel = BroadcastChannel::open(broadcastSocketPath(), error);
  if (!channel) {
    err << "tarvo: broadcasts while the commands run are not kept: " << error << '\n';
    return 1;
  }
  platform::MachineConfig holder = config;
  holder.broadcasts.clear();  // those of an earlier round are the shell's to show
  platform::Machine machine(holder, platform::Clock::makeVirtual(holder.time));
  return holdBroadcasts(*channel, machine.netware(), stop, options.holdBroadcasts, err);
}

}  // namespace

int run(const std::vector<std::string>& args, const Program& program, std::ostream& out, std::ostream& err,
        const MenuText& menuText, FrontEndTable frontEnds, const RoomLink& roomLink) {
  namespace fs = std::filesystem;
  Options options;
  std::string error;
  if (!parseCommandLine(args, options, error, frontEnds)) {
    err << "tarvo: " << error << " (see tarvo --help)\n";
    return 2;
  }
  if (options.help) {
    out << helpText();
    return 0;
  }
  if (options.version) {
    out << versionText();
    return 0;
  }

  std::error_code ec;
  const fs::path current = fs::current_path(ec);
  platform::MachineConfig config;
  if (!buildMachineConfig(options, current.string(), config, error)) {
    err << "tarvo: " << error << '\n';
    return 2;
  }
  if (!options.send.empty()) return sendMessage(options, config, roomLink, err);
  if (!options.holdBroadcasts.empty())
    return holdMessages(options, config, *findFrontEnd(frontEnds, options.frontEnd), err);
  Script script;
  if (!options.script.empty() && !loadScript(options.script, script, error)) {
    err << error << '\n';
    return 2;
  }
  fs::path dir = options.dir.empty() ? current : fs::absolute(options.dir, ec);
  if (ec || !fs::is_directory(dir, ec)) {
    err << "tarvo: --dir " << options.dir << ": not a directory\n";
    return 2;
  }
  if (options.exportMenus || !options.importMenus.empty())
    return runMenuText(options, menuText, config, dir, out, err);

  const FrontEnd& frontEnd = *findFrontEnd(frontEnds, options.frontEnd);
  // Declared before the front end, which uses it until it goes.
  std::unique_ptr<BroadcastSource> station;
  if (config.netwareRoom) {
    // The facts are the shell's from its start: the login is tried first.
    const HostFacts facts = readHostFacts();
    RoomLogin login;
    if (frontEnd.broadcasts == FrontEnd::Broadcasts::Channel) {
      if (roomLink.join) station = roomLink.join(config, facts, login, err);
      else err << "tarvo: no broadcasts from the room: this tarvo is built without MQTT\n";
    }
    config.netware = roomNetWare(*config.netwareRoom, facts, login);
  }
  platform::Machine machine(config, frontEnd.clock == FrontEnd::Clock::Virtual
                                        ? platform::Clock::makeVirtual(config.time)
                                        : platform::Clock::makeReal());
  machine.dos().setWorkingDirectory(dir.lexically_normal().string());
  MachineInput input(machine);
  std::optional<ScriptRunner> runner;
  if (!options.script.empty()) runner.emplace(options.script, scheduleScript(script, machine.now()));

  std::unique_ptr<BroadcastChannel> channel;
  if (config.netware && !config.netwareRoom && frontEnd.broadcasts == FrontEnd::Broadcasts::Channel) {
    channel = BroadcastChannel::open(broadcastSocketPath(), error);
    if (!channel) err << "tarvo: no broadcasts through --send: " << error << '\n';
  }
  std::unique_ptr<platform::HostLink> front =
      frontEnd.open(FrontEndSetup{machine, options, runner ? &*runner : nullptr, input,
                                  station ? station.get() : channel.get(), err},
                    error);
  if (!front) {
    err << "tarvo: " << error << '\n';
    return 2;
  }
  machine.setHostLink(front.get());

  int status;
  try {
    status = program(machine);
  } catch (const platform::ProgramExit& exit) {
    status = exit.code;
  }
  machine.setHostLink(nullptr);

  if (!options.screenshot.empty() &&
      !writeScreenshot(options.screenshot, machine.scanout().frame(), error)) {
    err << "tarvo: --screenshot " << error << '\n';
    return 2;
  }
  return status;
}

}  // namespace tarvo::host
