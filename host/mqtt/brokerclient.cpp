/*
 * Wraps one libmosquitto client and turns its result codes into text a user can read.
 * brokerSettings() gathers address and login, the constructor sets the client up from them,
 * connect() opens a socket, and repeated step() calls move the bytes. The login's answer reaches
 * the owner through callbacks that run while step() reads, so an owner has to keep stepping to
 * learn how it went. Failures come back as text, and an empty string means there was none.
 */
#include "host/mqtt/brokerclient.h"

#include <mosquitto.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/netwareroom.h"

namespace tarvo::host::mqtt {

namespace {

void initLibrary() {
  // A function's static is initialised once, even with several threads, so the library is set up
  // before the first client and not again for later ones.
  static const int done = mosquitto_lib_init();
  (void)done;
}

}  // namespace

std::string errorText(int code) {
  // Here the reason is in errno, so the text must be made before another call can change it;
  // connect() and step() therefore call this ahead of close().
  if (code == MOSQ_ERR_ERRNO) return std::strerror(errno);
  if (code == MOSQ_ERR_CONN_LOST) return "the broker closed the connection";
  if (code == MOSQ_ERR_TLS || code == MOSQ_ERR_TLS_HANDSHAKE)
    return "TLS failed: the broker's certificate is not trusted (netware.ca), or no TLS there";
  if (code == MOSQ_ERR_PROTOCOL || code == MOSQ_ERR_MALFORMED_PACKET || code == MOSQ_ERR_MALFORMED_UTF8)
    return "the broker sent what is not MQTT";
  const std::string text = mosquitto_strerror(code);
  return text.empty() ? "error " + std::to_string(code) : text;
}

std::string refusalText(int connack) {
  // Takes both numberings: 1 to 5 are MQTT 3.1.1 return codes, 0x84 to 0x88 MQTT 5 reason codes.
  // So 5 and 0x87 give the same text.
  switch (connack) {
    case 1:
    case 0x84: return "refused: the broker does not speak this protocol version";
    case 2:
    case 0x85: return "refused: the broker does not take the station's name";
    case 3:
    case 0x88: return "refused: the broker is not available";
    case 4:
    case 0x86:
    case 5:
    case 0x87: return "refused: wrong user name or password, or the user may not log in";
    default: return std::string("refused: ") + mosquitto_reason_string(connack);
  }
}

bool brokerSettings(const platform::MachineConfig& config, const HostFacts& facts, BrokerSettings& settings,
                    std::string& error) {
  // Filled apart and moved out at the end, so a password file that cannot be used leaves the
  // caller's settings as they were. The configuration must hold a room, as it is dereferenced
  // unchecked.
  BrokerSettings s;
  s.room = *config.netwareRoom;
  s.user = brokerUser(s.room, facts);
  if (!config.netwarePasswordFile.empty()) {
    if (std::string why = readPasswordFile(config.netwarePasswordFile, s.password); !why.empty()) {
      error = "netware.password-file: " + why;
      return false;
    }
  }
  s.ca = config.netwareCa;
  s.clientId = stationClientId(facts);
  settings = std::move(s);
  return true;
}

BrokerClient::BrokerClient(const BrokerSettings& settings, void* owner) : settings_(settings) {
  initLibrary();
  // A session that outlives the connection needs a name to be found by, so without an id the
  // client asks for a clean session.
  const bool persistent = !settings.clientId.empty();
  mosq_ = mosquitto_new(persistent ? settings.clientId.c_str() : nullptr, !persistent, owner);
  // connect() reports this failure; the other methods treat a null client as one without a socket.
  if (!mosq_) return;
  mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, settings.protocol);
  mosquitto_int_option(mosq_, MOSQ_OPT_TCP_NODELAY, 1);
  if (!settings.user.empty())
    mosquitto_username_pw_set(mosq_, settings.user.c_str(),
                              settings.password.empty() ? nullptr : settings.password.c_str());
}

BrokerClient::~BrokerClient() {
  if (mosq_) mosquitto_destroy(mosq_);
}

std::string BrokerClient::connect(int keepAliveSeconds) {
  if (!mosq_) return "cannot make a client: " + std::string(std::strerror(errno));
  if (settings_.room.tls) {
    // Set again at every connection: a certificate file replaced meanwhile is read anew.
    const int rc = settings_.ca.empty()
                       ? mosquitto_int_option(mosq_, MOSQ_OPT_TLS_USE_OS_CERTS, 1)
                       : mosquitto_tls_set(mosq_, settings_.ca.c_str(), nullptr, nullptr, nullptr, nullptr);
    if (rc != MOSQ_ERR_SUCCESS) return "netware.ca " + settings_.ca + ": " + errorText(rc);
  }
  const int rc = mosquitto_connect_async(mosq_, settings_.room.host.c_str(), brokerPort(settings_.room),
                                         keepAliveSeconds);
  if (rc != MOSQ_ERR_SUCCESS) {
    const std::string why = errorText(rc);
    close();
    return why;
  }
  return {};
}

std::string BrokerClient::step() {
  const int fd = socket();
  if (fd < 0) return "not connected";
  pollfd p{fd, short(POLLIN | (wantsWrite() ? POLLOUT : 0)), 0};
  // An interrupted poll says nothing about the connection, so the next step tries again.
  if (::poll(&p, 1, 0) < 0) return {};
  int rc = MOSQ_ERR_SUCCESS;
  // Errors and hang-ups also go to the read, which finds out what happened and returns its code.
  if (p.revents & (POLLIN | POLLERR | POLLHUP)) rc = mosquitto_loop_read(mosq_, 16);
  // What a callback of the read queued goes out now, not at the next wake-up.
  if (rc == MOSQ_ERR_SUCCESS && socket() >= 0 && ((p.revents & POLLOUT) || wantsWrite()))
    rc = mosquitto_loop_write(mosq_, 16);
  // Sends the pings that keep an idle connection alive, so it has to run even when the socket has
  // nothing to do.
  if (rc == MOSQ_ERR_SUCCESS && socket() >= 0) rc = mosquitto_loop_misc(mosq_);
  if (rc == MOSQ_ERR_SUCCESS) return socket() >= 0 ? std::string() : "the connection ended";
  const std::string why = errorText(rc);
  close();
  return why;
}

bool BrokerClient::connected() const { return socket() >= 0; }

void BrokerClient::close() {
  if (mosq_ && socket() >= 0) mosquitto_disconnect(mosq_);
}

int BrokerClient::socket() const { return mosq_ ? mosquitto_socket(mosq_) : -1; }

bool BrokerClient::wantsWrite() const { return mosq_ && mosquitto_want_write(mosq_); }

void BrokerClient::waitReady(std::chrono::milliseconds limit) const {
  // Waits in slices of at most 100 ms, so a waitFor() of 1500 ms still steps about ten times a
  // second on a quiet socket. The lower bound matters too, since a negative timeout would make
  // poll wait forever. Without a socket this is a plain sleep.
  const int fd = socket();
  pollfd p{fd, short(POLLIN | (wantsWrite() ? POLLOUT : 0)), 0};
  ::poll(&p, fd >= 0 ? 1 : 0, int(std::clamp<int64_t>(limit.count(), 0, 100)));
}

}  // namespace tarvo::host::mqtt
