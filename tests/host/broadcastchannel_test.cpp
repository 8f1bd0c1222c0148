// The broadcast channel: its folder and socket, what it takes and refuses,
// and tarvo --send against a shell running in a window.
#include "host/broadcastchannel.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/heldbroadcasts.h"
#include "host/run.h"
#include "platform/machine.h"
#include "platform/netware.h"
#include "connect.h"
#include "subprocess.h"
#include "testfiles.h"

namespace tarvo::host {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Gives the machine a NetWare part with default settings, which the fixture passes to poll() as
// the queue for accepted messages.
platform::MachineConfig networked() {
  platform::MachineConfig c;
  c.netware = platform::NetWareConfig{};
  return c;
}

// lstat looks at the path itself and not at what a link points to. The mask drops the file type
// and keeps the permission bits, and a path that cannot be read gives 0, which matches none of the
// modes expected here.
mode_t modeOf(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

using test::connectTo;

// A file that cannot be opened reads as an empty string, so a caller that compares two files must
// also check that they hold something.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Polls until `done` holds, for at most `limit`.
template <class Done>
bool waitFor(Done done, std::chrono::milliseconds limit = 10s) {
  // The steady clock keeps the limit right if the system time is changed. The condition is tried
  // before the time is looked at, so it runs at least once, and it may do work of its own, such as
  // polling a channel.
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// A channel in a folder of its own, and a NetWare stand-in to queue into.
class Channel : public ::testing::Test {
 protected:
  // One level below the temporary folder, so that opening the channel has to create it and the
  // tests can put something else in its place.
  fs::path folder() const { return dir_.root() / "tarvo"; }
  std::string path() const { return (folder() / "broadcast").string(); }

  // A fatal assertion cannot be used in a function that returns a value, so a failure is only
  // recorded here, and callers that go on to use the channel assert the pointer themselves.
  std::unique_ptr<BroadcastChannel> open() {
    std::string error;
    auto channel = BroadcastChannel::open(path(), error);
    EXPECT_TRUE(channel) << error;
    return channel;
  }

  // What sendBroadcast gave back for one text: 0 when the channel took it, 1 when it did not, with
  // the reason in the error text.
  struct Sent {
    int status;
    std::string err;
  };
  // Sends each text from a thread of its own at once while the channel is
  // polled, as the shell's window polls it.
  std::vector<Sent> send(BroadcastChannel& channel, const std::vector<std::string>& texts) {
    // Sized before the first thread starts: each sender writes only to its own element and the
    // vector never moves, so no lock is needed.
    std::vector<Sent> sent(texts.size());
    std::vector<std::thread> senders;
    for (size_t i = 0; i < texts.size(); ++i)
      senders.emplace_back([&, i] {
        std::ostringstream err;
        sent[i].status = sendBroadcast(path(), texts[i], err);
        sent[i].err = err.str();
      });
    std::atomic<size_t> finished = 0;
    // A sender waits for the channel's answer, which comes only from poll() below. Joining the
    // senders on this thread would therefore block both sides for good, so another thread joins
    // them and then raises the flag.
    std::thread joiner([&] {
      for (auto& s : senders) s.join();
      finished = 1;
    });
    // Only this thread touches the channel and the machine; the flag is atomic because the joining
    // thread writes it while this loop reads it.
    while (!finished) {
      channel.poll(machine_.netware());
      std::this_thread::sleep_for(1ms);
    }
    joiner.join();
    return sent;
  }
  // Takes the waiting messages out one by one until the count is 0. It therefore also empties the
  // queue, and a test that calls it after each case starts the next one with no messages left
  // over.
  std::vector<std::string> queued() {
    std::vector<std::string> texts;
    uint8_t reply[100];
    const uint8_t request[] = {1, 0, 1};
    while (machine_.netware().queuedBroadcasts() > 0) {
      // The first two bytes are set before each call to 100, the size of the buffer, low byte
      // first. Afterwards byte 2 holds the length of the text, which starts at byte 3.
      reply[0] = 100, reply[1] = 0;
      machine_.netware().getBroadcastMessage(request, reply);
      texts.emplace_back(reinterpret_cast<const char*>(reply + 3), reply[2]);
    }
    return texts;
  }

  test::TempDir dir_;
  platform::Machine machine_{networked(), platform::Clock::makeVirtual({})};
};

TEST(BroadcastPath, IsInTheRuntimeFolderElseInTheTemporaryOne) {
  // The fallback folder carries the effective user id in its name, since all users share the
  // temporary folder and each needs a channel of their own.
  const std::string tempOwn = (fs::temp_directory_path() / ("tarvo-" + std::to_string(geteuid())) / "broadcast").string();
  // Only an absolute path is used as the runtime folder; an unset, an empty and a relative value
  // all lead to the temporary folder.
  const std::pair<const char*, std::string> cases[] = {
      {"/run/user/1000", "/run/user/1000/tarvo/broadcast"}, {nullptr, tempOwn}, {"", tempOwn}, {"relative", tempOwn}};
  for (const auto& [runtime, expected] : cases) {
    if (runtime) setenv("XDG_RUNTIME_DIR", runtime, 1);
    else unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(broadcastSocketPath(), expected) << (runtime ? runtime : "unset");
  }
}

TEST(BroadcastText, IsCodePage437WithBlanksAndQuestionMarksCutTo57) {
  // Some literals are split in two because a hex escape takes in every hex digit that follows:
  // "\x9F" directly before an e would be read as one longer escape.
  const std::pair<std::string, std::string> cases[] = {
      {"Gr\xC3\xBC\xC3\x9F" "e", "Gr\x81\xE1" "e"},        // umlaut and sharp s
      {"a\tb\rc\x7F" "d\xC2\x85" "e", "a b c d e"},         // C0, DEL and C1 controls
      {"1 \xE2\x82\xAC", "1 ?"},                            // no euro sign in CP437
      {"\xE2\x88\x9A", "\xFB"},                             // the root sign
      {"x\xFF\xC3y", "x??y"},                               // stray and cut-off bytes
      {"\xC0\xAF\xED\xA0\x80", "?????"},                    // overlong form, surrogate
      {std::string(60, 'a'), std::string(57, 'a')},
      {std::string(56, 'a') + "\xC3\xA4\xC3\xA4", std::string(56, 'a') + "\x84"},
  };
  // The limit of 57 counts characters after the conversion: 56 letters and two umlauts are 60
  // bytes of UTF-8 and 58 characters, of which the last umlaut is cut. Bytes that form no valid
  // character give one question mark each, so the five in the overlong and surrogate case give
  // five.
  for (const auto& [utf8, cp437] : cases) EXPECT_EQ(broadcastText(utf8), cp437) << utf8;
}

TEST_F(Channel, MakesAPrivateFolderAndSocketAndRemovesTheSocketAtTheEnd) {
  {
    // The inner block ends the channel's life: its destructor has to remove the socket, while the
    // folder stays for the next run.
    auto channel = open();
    ASSERT_TRUE(channel);
    EXPECT_EQ(modeOf(folder()), 0700u);
    EXPECT_TRUE(fs::is_socket(path()));
    EXPECT_EQ(modeOf(path()), 0600u);
  }
  EXPECT_FALSE(fs::exists(path()));
  EXPECT_TRUE(fs::is_directory(folder()));

  // A socket that another run has put there since is left alone.
  auto first = open();
  // With its socket file gone, the first channel is still open but no longer found at the path, so
  // the second can take the place. Ending the first must then leave the file alone, since it now
  // belongs to the second.
  fs::remove(path());
  auto second = open();
  first.reset();
  EXPECT_TRUE(fs::is_socket(path()));
}

TEST_F(Channel, RefusesAFolderThatIsNotThisUsersAlone) {
  // Tries both ends on the same folder, since the listener and the sender each have to refuse it,
  // and returns the two messages joined.
  const auto refusal = [&] {
    std::string error;
    EXPECT_FALSE(BroadcastChannel::open(path(), error));
    std::ostringstream err;
    EXPECT_EQ(sendBroadcast(path(), "Hallo", err), 1);
    return error + " | " + err.str();
  };
  fs::create_directory(folder());
  // Set in a step of its own, because the mode a folder gets at its creation depends on the
  // process's umask.
  fs::permissions(folder(), fs::perms(0750));
  EXPECT_NE(refusal().find("open to other users (mode 0750)"), std::string::npos);
  fs::remove(folder());
  // The link leads to a real folder, so a check that followed it would not notice that the path
  // itself is a link.
  fs::create_directory_symlink(dir_.root(), folder());
  EXPECT_NE(refusal().find("not a folder"), std::string::npos);
  fs::remove(folder());
  // Only root can give a folder to another user, so other users skip this part. The mode is set to
  // 0700 first, which leaves the owner as the only reason to refuse.
  if (geteuid() == 0) {
    fs::create_directory(folder());
    fs::permissions(folder(), fs::perms(0700));
    ASSERT_EQ(chown(folder().c_str(), 65534, 65534), 0);
    EXPECT_NE(refusal().find("belongs to another user"), std::string::npos);
  }
}

TEST_F(Channel, ReplacesTheSocketOfAKilledRunButNotOfALiveOne) {
  fs::create_directory(folder(), dir_.root());
  fs::permissions(folder(), fs::perms(0700));
  // The child opens the channel and kills itself. SIGKILL lets no destructor run, so the socket
  // file stays behind with nobody listening on it, which is the state the next open() must recover
  // from.
  const pid_t child = fork();
  if (child == 0) {
    std::string error;
    auto channel = BroadcastChannel::open(path(), error);
    raise(SIGKILL);  // ends without removing its socket
    _exit(channel ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_TRUE(fs::is_socket(path())) << "the killed run left no socket";

  auto channel = open();
  ASSERT_TRUE(channel);
  std::string error;
  EXPECT_FALSE(BroadcastChannel::open(path(), error));
  EXPECT_NE(error.find("another tarvo of this user listens there"), std::string::npos) << error;
  // The refused second open() must not have disturbed the first channel: it still takes a message
  // at the same path.
  EXPECT_EQ(send(*channel, {"nach dem Absturz"})[0].status, 0);
  EXPECT_EQ(queued(), std::vector<std::string>{"nach dem Absturz"});
}

TEST_F(Channel, TakesOneLineAndRefusesWhatItCannotShow) {
  auto channel = open();
  ASSERT_TRUE(channel);
  // The length limit applies to the bytes sent, before the text is cut for the screen: 4096 bytes
  // are taken and shown as 57 characters, while 4097 are refused. The megabyte case checks that
  // the refusal still reaches a sender with far more to write than the channel accepts.
  const struct {
    std::string text;
    int status;
    const char* err;  // part of the message; "" for none
    std::vector<std::string> queued;
  } cases[] = {
      {"Bitte alle abmelden", 0, "", {"Bitte alle abmelden"}},
      {"Gr\xC3\xBC\xC3\x9F" "e \xFF", 0, "", {"Gr\x81\xE1" "e ?"}},
      {std::string(4096, 'x'), 0, "", {std::string(57, 'x')}},
      {std::string(4097, 'x'), 1, "refused the message: longer than 4096 bytes", {}},
      {std::string(1 << 20, 'x'), 1, "refused the message: longer than 4096 bytes", {}},
      {"zwei\nZeilen", 1, "refused the message: more than one line", {}},
      {"", 1, "refused the message: empty message", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 30));
    const Sent sent = send(*channel, {c.text})[0];
    EXPECT_EQ(sent.status, c.status);
    if (*c.err) EXPECT_NE(sent.err.find(c.err), std::string::npos) << sent.err;
    else EXPECT_EQ(sent.err, "");
    // Checks that a refused text queued nothing and empties the queue, so that the cases never add
    // up to the limit of sixteen.
    EXPECT_EQ(queued(), c.queued);
  }
}

// A sender that stopped waiting for the answer has reported a failure: its
// message is not shown.
TEST_F(Channel, DropsTheMessageOfASenderThatHasGone) {
  auto channel = open();
  ASSERT_TRUE(channel);
  // A bare connection is used here, because sendBroadcast would wait for the answer.
  const int fd = connectTo(path());
  ASSERT_GE(fd, 0);
  // The umlaut takes two bytes in UTF-8, which makes 9 with the line end.
  ASSERT_EQ(write(fd, "zu spät\n", 9), 9);
  // Closed before the first poll(), so that the channel finds a complete message whose sender is
  // already gone. The order matters: polled earlier, the sender would still be there for its
  // answer.
  close(fd);
  channel->poll(machine_.netware());
  EXPECT_EQ(machine_.netware().queuedBroadcasts(), 0u);
  EXPECT_EQ(send(*channel, {"rechtzeitig"})[0].status, 0);
  EXPECT_EQ(queued(), std::vector<std::string>{"rechtzeitig"});
}

TEST_F(Channel, QueuesSixteenAndRefusesTheSeventeenth) {
  auto channel = open();
  ASSERT_TRUE(channel);
  std::vector<std::string> texts;
  for (int i = 0; i < 17; ++i) texts.push_back("Nachricht " + std::to_string(i));
  // All seventeen are sent at once and nothing is read from the queue meanwhile. Which of them
  // comes last depends on the threads, so the test counts the accepted ones and does not ask which
  // one was refused.
  const std::vector<Sent> sent = send(*channel, texts);
  int taken = 0;
  for (const Sent& s : sent) {
    if (s.status == 0) ++taken;
    else EXPECT_NE(s.err.find("16 messages are waiting already"), std::string::npos) << s.err;
  }
  EXPECT_EQ(taken, 16);
  EXPECT_EQ(queued().size(), 16u);
}

TEST_F(Channel, RefusesAConnectionFromAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to send as another user";
  auto channel = open();
  ASSERT_TRUE(channel);
  // Let the other user reach the socket, so that only its credentials stand in the way.
  fs::permissions(dir_.root(), fs::perms(0755));
  // Opened up only after open(), which refuses a folder that other users can enter.
  fs::permissions(folder(), fs::perms(0755));
  fs::permissions(path(), fs::perms(0666));
  const pid_t child = fork();
  if (child == 0) {
    // The group is changed first, since a process that has given up root may no longer change it.
    // Each exit status names the step that failed: 2 for the change of user, 3 for the connection,
    // 4 for the answer.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    const int fd = connectTo(path());
    if (fd < 0) _exit(3);
    (void)!write(fd, "von nebenan\n", 12);
    // Zeroed and read with one byte to spare, so the answer ends in a NUL and can be compared as a
    // string.
    char answer[64] = {};
    const ssize_t n = read(fd, answer, sizeof answer - 1);
    _exit(n > 0 && std::string(answer) == "refused: not from this user\n" ? 0 : 4);
  }
  int status = -1;
  // The child stays in read() until the channel answers, so polling and looking for its end have
  // to take turns; WNOHANG keeps waitpid from blocking the polling.
  ASSERT_TRUE(waitFor([&] {
    channel->poll(machine_.netware());
    return waitpid(child, &status, WNOHANG) == child;
  }));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  EXPECT_EQ(machine_.netware().queuedBroadcasts(), 0u);
}

// The runtime folder a shell's channel goes in, and a working folder with
// the default files.
struct ShellFolders {
  ShellFolders() {
    fs::create_directories(runtime);
    // Only the owner may enter, whatever the umask made of the new folder.
    fs::permissions(runtime, fs::perms(0700));
    fs::create_directories(work);
    for (const auto& file : fs::directory_iterator(fs::path(TARVO_SOURCE_DIR) / "data"))
      fs::copy_file(file.path(), work / file.path().filename());
  }
  test::TempDir dir;
  // Both paths are built from dir, and members are initialised in the order of their declaration,
  // so dir has to stay above them.
  fs::path runtime = dir.root() / "run", work = dir.root() / "work";
};

// The real tarvo in a window (SDL's dummy video driver) with netware =
// local, and tarvo --send from another process; the window it shows is the
// one a headless run shows for the same message from its script.
TEST(SendToTheShell, ItsWindowShowsTheMessageAndOkClosesIt) {
  const ShellFolders folders;
  const test::TempDir& dir = folders.dir;
  const fs::path &runtime = folders.runtime, &work = folders.work;
  const std::vector<std::string> env{"XDG_RUNTIME_DIR=" + runtime.string(), "SDL_VIDEODRIVER=dummy",
                                     "SDL_AUDIODRIVER=dummy"};
  const std::string socket = (runtime / "tarvo" / "broadcast").string();
  const std::string message = "Bitte alle abmelden";

  // With no shell listening, sending fails with 1, while a missing text is a mistake in the
  // command line and gives 2.
  auto noShell = test::runProgram({TARVO_BINARY, "--send", message}, env);
  EXPECT_EQ(noShell.status, 1);
  EXPECT_EQ(noShell.err, "tarvo: no shell listens for broadcasts (" + socket + ")\n");
  EXPECT_EQ(test::runProgram({TARVO_BINARY, "--send"}, env).status, 2);

  // The first wait leaves time for the message to arrive from the other process, and the one after
  // Enter for the window to close. The headless run below reuses these lines, so both take their
  // pictures at the same steps.
  const std::string shots = "wait 5000\nscreenshot " + dir.path("shown.png") + "\nkey Enter\nwait 1000\nscreenshot " +
                            dir.path("after.png") + "\n";
  const std::string script = dir.write("window.txt", shots);
  // Started by hand and not through runProgram, because the shell has to be running while the
  // message is sent.
  const pid_t shell = fork();
  if (shell == 0) {
    for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
    execl(TARVO_BINARY, TARVO_BINARY, "--dir", work.c_str(), "--set", "netware=local", "--script", script.c_str(),
          static_cast<char*>(nullptr));
    // Reached only if execl failed; _exit ends the child without running the test program's own
    // cleanup a second time.
    _exit(127);
  }
  // The socket is the sign that the shell is ready: sent any earlier, the message would find no
  // listener, as in the first run above.
  ASSERT_TRUE(waitFor([&] { return fs::is_socket(socket); })) << "the shell does not listen";
  auto sent = test::runProgram({TARVO_BINARY, "--send", message}, env);
  EXPECT_EQ(sent.status, 0) << sent.err;
  EXPECT_EQ(sent.err, "");
  const bool finished = waitFor([&] { return fs::exists(dir.path("after.png")); }, 30s);
  kill(shell, SIGTERM);  // the window closes: the shell ends with 1
  int status = -1;
  // The shell is ended and waited for before the result is asserted, so a test that fails there
  // leaves no process behind.
  ASSERT_EQ(waitpid(shell, &status, 0), shell);
  ASSERT_TRUE(finished);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_FALSE(fs::exists(socket)) << "the socket outlived the shell";

  const std::string reference = dir.write("headless.txt", "wait 1500\nbroadcast " + message + "\n" + shots);
  // The headless run writes its pictures under the same names, so those of the window are moved
  // away first.
  fs::rename(dir.path("shown.png"), dir.path("window-shown.png"));
  fs::rename(dir.path("after.png"), dir.path("window-after.png"));
  // A headless run takes its broadcasts from the script only: it opens no channel.
  const fs::path headlessRuntime = dir.root() / "headless-run";
  fs::create_directory(headlessRuntime);
  test::runProgram({TARVO_BINARY, "--headless", "--script", reference, "--dir", work.string(), "--set", "netware=local"},
                   {"XDG_RUNTIME_DIR=" + headlessRuntime.string()});
  EXPECT_TRUE(fs::is_empty(headlessRuntime));
  const struct {
    const char* window;
    const char* headless;
  } pairs[] = {{"window-shown.png", "shown.png"}, {"window-after.png", "after.png"}};
  // The compared pixels of the window run, with the message shown and after Enter.
  std::vector<uint8_t> areas[2];
  for (int i = 0; i < 2; ++i) {
    const test::Png a = test::readPng(dir.path(pairs[i].window)), b = test::readPng(dir.path(pairs[i].headless));
    ASSERT_TRUE(a.ok && b.ok) << pairs[i].window;
    // The broadcast window's place, (160, 160)-(480, 250), but for the
    // pointer where it starts: the real-time run may catch it hidden
    // while the clock is drawn.
    for (uint32_t y = 160; y <= 250; ++y)
      for (uint32_t x = 160; x <= 480; ++x)
        for (int k = 0; k < a.channels(); ++k) {
          // Leaves out the pointer: columns 318 to 337 from row 238 down to the last compared row,
          // 250.
          if (x >= 318 && x < 338 && y >= 238) continue;
          areas[i].push_back(a.at(x, y)[k]);
          ASSERT_EQ(a.at(x, y)[k], b.at(x, y)[k]) << pairs[i].window << " at " << x << "," << y;
        }
  }
  // The comparison above would also hold if neither run had shown the message, so the two moments
  // must differ as well.
  EXPECT_NE(areas[0], areas[1]) << "the window did not show or did not close";
}

// tarvo --hold-broadcasts takes what comes while no shell runs, as the shell
// would (sixteen, then a refusal), and writes it at SIGTERM; the next start
// with --set broadcasts shows it as the same message from a script.
TEST(HeldBroadcasts, WhatComesWhileNoShellRunsIsShownByTheNextStart) {
  const ShellFolders folders;
  const test::TempDir& dir = folders.dir;
  const fs::path &runtime = folders.runtime, &work = folders.work;
  const std::vector<std::string> env{"XDG_RUNTIME_DIR=" + runtime.string()};
  const std::string socket = (runtime / "tarvo" / "broadcast").string(), held = dir.path("held");

  // Nothing to hold: no NetWare, a front end without the channel, a room's
  // broker (which keeps them itself).
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, {"--headless", "--set", "netware=local"},
        {"--set", "netware=mqtt://127.0.0.1:1/lab"}}) {
    std::vector<std::string> argv{TARVO_BINARY, "--hold-broadcasts", held};
    argv.insert(argv.end(), options.begin(), options.end());
    const auto r = test::runProgram(argv, env);
    // Each of these runs ends at once with success, and without a file or a socket.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(held));
    EXPECT_TRUE(fs::is_empty(runtime)) << "a channel was opened";
  }

  // Runs beside the test like the shell above, since it has to listen while the messages are sent
  // and stops only at the signal.
  const pid_t holder = fork();
  if (holder == 0) {
    for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
    execl(TARVO_BINARY, TARVO_BINARY, "--hold-broadcasts", held.c_str(), "--set", "netware=local",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_TRUE(waitFor([&] { return fs::is_socket(socket); })) << "the holder does not listen";
  std::string expected;
  for (int i = 1; i <= 17; ++i) {
    const std::string message = "Nachricht " + std::to_string(i) + " f\xC3\xBCr alle";
    // Each sender has ended before the next one starts, so the order is fixed: the first sixteen
    // are taken and the seventeenth is refused, and the file can be compared line by line.
    const auto sent = test::runProgram({TARVO_BINARY, "--send", message}, env);
    if (i <= 16) {
      EXPECT_EQ(sent.status, 0) << i << sent.err;
      expected += message + "\n";
    } else {
      EXPECT_EQ(sent.status, 1);
      EXPECT_NE(sent.err.find("16 messages are waiting already"), std::string::npos) << sent.err;
    }
  }
  kill(holder, SIGTERM);
  int status = -1;
  // The file is read only after the holder has ended, because it is written in answer to the
  // signal.
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(fs::exists(socket)) << "the socket outlived the holder";
  EXPECT_EQ(readFile(held), expected);
  EXPECT_EQ(modeOf(held), 0600u);

  // The first of them, as the next start shows it and as a script's broadcast shows it.
  const std::string shot = "wait 4000\nscreenshot " + dir.path("shown.png") + "\n";
  const auto next = test::runProgram({TARVO_BINARY, "--headless", "--dir", work.string(), "--script",
                                      dir.write("next.txt", shot), "--set", "netware=local", "--set",
                                      "broadcasts=" + held},
                                     env);
  // Asserted, because the lines below need the picture this run was to make.
  ASSERT_EQ(next.status, 3) << next.err;
  // The reference run writes the same file name, so this picture is moved out of its way.
  fs::rename(dir.path("shown.png"), dir.path("held.png"));
  test::runProgram({TARVO_BINARY, "--headless", "--dir", work.string(), "--script",
                    dir.write("reference.txt", "broadcast Nachricht 1 f\xC3\xBCr alle\n" + shot), "--set",
                    "netware=local"},
                   env);
  EXPECT_EQ(readFile(dir.path("held.png")), readFile(dir.path("shown.png")));
  // Two missing files would both read as empty and count as equal above.
  EXPECT_NE(readFile(dir.path("held.png")).size(), 0u);
}

TEST(HeldBroadcasts, TheFileIsReadAsTheChannelReadsALine) {
  test::TempDir dir;
  std::string many;
  // Twenty lines, four more than are kept: the surplus is left out and loading still succeeds.
  for (int i = 1; i <= 20; ++i) many += "m" + std::to_string(i) + "\n";
  const struct {
    std::string text;
    std::vector<std::string> messages;
  } cases[] = {
      {"\xEF\xBB\xBF" "eins\r\n\r\nzwei \xC3\x9F\n", {"eins", "zwei \xE1"}},  // a BOM, CRLF, an empty line; ß
      {"ohne Zeilenende", {"ohne Zeilenende"}},
      {std::string(70, 'x') + "\n", {std::string(57, 'x')}},
      {"a\tb\x01\n", {"a b "}},
      {many, {"m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8", "m9", "m10", "m11", "m12", "m13", "m14", "m15",
              "m16"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    // The old entry shows that loading replaces the list instead of adding to it, even when the
    // file is empty.
    std::vector<std::string> messages{"old"};
    std::string error;
    ASSERT_TRUE(loadHeldBroadcasts(dir.write("held", c.text), messages, error)) << error;
    EXPECT_EQ(messages, c.messages) << c.text;
  }
  std::vector<std::string> messages;
  std::string error;
  EXPECT_FALSE(loadHeldBroadcasts(dir.path("missing"), messages, error));
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
  // The way back: each code page 437 text becomes UTF-8 and gets a line end, so 0xE1 turns into
  // the two bytes of the sharp s.
  EXPECT_EQ(heldBroadcastsText({"zwei \xE1", "Gr\x81\xE1" "e"}), "zwei \xC3\x9F\nGr\xC3\xBC\xC3\x9F" "e\n");
}

}  // namespace
}  // namespace tarvo::host
