/*
 * Leads from the command line to a running VNC server. openVnc, reached through kVncFrontEnd, has
 * vncOptionsFrom check the options, opens the front end and then prints where viewers can connect.
 * The port is read back from the opened parts, as it may have been chosen there.
 */
#include "host/vnc/vnc.h"

#include <arpa/inet.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/cmdline.h"
#include "host/vnc/vncstate.h"

namespace tarvo::host {

namespace {

std::unique_ptr<platform::HostLink> openVnc(const FrontEndSetup& setup, std::string& error) {
  VncOptions vnc;
  std::string notes;
  if (!vncOptionsFrom(setup.options, vnc, error, notes)) return nullptr;
  // A port of its own choosing is kept for the next round; a scripted run
  // (a test, a demonstration) neither takes nor leaves it.
  const bool remember = vnc.port == 0 && !setup.script;
  if (remember) vnc.lastPort = loadVncPort(vncStatePath());
  auto front = VncFrontEnd::open(setup.machine, vnc, error, &setup.err, setup.script, &setup.input);
  if (!front) return nullptr;
  // Saved only after the server has opened, and only when the port differs from the remembered
  // one.
  if (remember && front->parts().port() != vnc.lastPort) saveVncPort(vncStatePath(), front->parts().port());
  front->setBroadcastChannel(setup.channel);
  front->parts().stopOnSignals();
  // An IPv6 address needs brackets before a port: ::1 with port 5901 is printed as [::1]:5901.
  const bool v6 = vnc.address.find(':') != std::string::npos;
  const std::string host = v6 ? "[" + vnc.address + "]" : vnc.address;
  const std::string port = std::to_string(front->parts().port());
  setup.err << "tarvo: VNC server on " << host << ':' << port << (vnc.viewOnly ? " (view only)" : "")
            << (vnc.certFile.empty() ? "" : ", TLS for WebSocket viewers") << '\n';
  if (vnc.webPort) {
    const std::string page = "http://" + host + ':' + std::to_string(vnc.webPort) + "/vnc.html?autoconnect=1";
    setup.err << "tarvo: in a browser: " << page << '\n';
    if (!vnc.certFile.empty())
      setup.err << "tarvo: through TLS: " << page << "&encrypt=1&port=" << port << '\n';
  }
  setup.err << notes;
  return front;
}

}  // namespace

const FrontEnd kVncFrontEnd{"vnc", FrontEnd::Clock::Real, false, FrontEnd::Broadcasts::Channel,
                            openVnc};

std::unique_ptr<VncFrontEnd> VncFrontEnd::open(platform::Machine& machine, const VncOptions& options,
                                               std::string& error, std::ostream* messages,
                                               ScriptRunner* script, HostInput* input) {
  std::unique_ptr<VncParts> parts = VncParts::open(options, error);
  if (!parts) return nullptr;
  // The server already runs here; what it has to say about viewers waits in the parts until a pump
  // writes it out.
  parts->setMessages(messages);
  return std::unique_ptr<VncFrontEnd>(new VncFrontEnd(machine, std::move(parts), script, messages, input));
}

std::string noVncDir() {
  const char* dir = std::getenv("TARVO_NOVNC_DIR");
  // A variable that is set but empty counts as unset.
  return dir && *dir ? dir : "/usr/share/novnc";
}

bool loopbackAddress(const std::string& address) {
  in_addr v4;
  if (::inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6;
  return ::inet_pton(AF_INET6, address.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

bool vncOptionsFrom(const Options& o, VncOptions& vnc, std::string& error, std::string& notes) {
  // Gathered in a local, so that a failure leaves the caller's `vnc` as it was.
  VncOptions v;
  v.address = o.vncAddress;
  v.port = o.vncPort;
  v.viewOnly = o.vncViewOnly;
  if (!o.vncPasswordFile.empty()) {
    struct stat st;
    if (::stat(o.vncPasswordFile.c_str(), &st) != 0) {
      error = "--vnc-password-file " + o.vncPasswordFile + ": cannot read it";
      return false;
    }
    // 077 covers the group's and the others' bits: 0600 passes, while 0640 leaves 040 and is
    // refused.
    if ((st.st_mode & 077) != 0) {
      error = "--vnc-password-file " + o.vncPasswordFile +
              ": others may read it; make it the owner's alone (chmod 600)";
      return false;
    }
    std::ifstream in(o.vncPasswordFile);
    std::getline(in, v.password);
    // A file with CRLF line ends would otherwise add a '\r' to the password.
    if (!v.password.empty() && v.password.back() == '\r') v.password.pop_back();
    // An empty file also makes getline fail, but with eof set: it passes here and gets the message
    // about an empty first line.
    if (!in && !in.eof()) {
      error = "--vnc-password-file " + o.vncPasswordFile + ": cannot read it";
      return false;
    }
    if (v.password.empty()) {
      error = "--vnc-password-file " + o.vncPasswordFile + ": its first line is empty";
      return false;
    }
  }
  if (!loopbackAddress(v.address)) {
    if (v.password.empty()) {
      error = "--vnc " + v.address + " is reachable from other machines: it needs --vnc-password-file FILE";
      return false;
    }
    notes += "tarvo: VNC passwords are weak (8 characters, a challenge anyone on the way can attack);"
             " carry the connection through an SSH tunnel or TLS\n";
  }
  for (const auto& [name, file] : {std::pair{"--vnc-cert", o.vncCert}, std::pair{"--vnc-key", o.vncKey}}) {
    if (!file.empty() && !std::filesystem::is_regular_file(file)) {
      error = std::string(name) + " " + file + ": no such file";
      return false;
    }
  }
  v.certFile = o.vncCert;
  // One file may hold both certificate and key, so the certificate's file stands in when no key
  // file is named.
  v.keyFile = o.vncKey.empty() ? o.vncCert : o.vncKey;
  if (o.vncWebPort) {
    v.webPort = o.vncWebPort;
    v.webDir = noVncDir();
    // The one page openVnc's link points to stands for the whole noVNC folder.
    if (!std::filesystem::is_regular_file(v.webDir + "/vnc.html")) {
      error = "--vnc-web needs noVNC, which is not in " + v.webDir +
              " (install Debian's package novnc)";
      return false;
    }
  }
  vnc = std::move(v);
  return true;
}

}  // namespace tarvo::host
