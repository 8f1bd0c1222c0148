/*
 * Keeps a station logged in to a room's broker and queues the messages that arrive. service() is
 * the motor: it steps an open connection or starts an attempt that is due, then brings the epoll
 * set up to date. The callbacks run inside those steps and record what happened in flags, refusal_
 * and received_; service() and start() act on it afterwards. A failure goes through lost(), which
 * sets the time of the next attempt, and poll() hands the messages on to the shell's side.
 */
#include "host/mqtt/station.h"

#include <mosquitto.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>

#include "host/broadcastchannel.h"
#include "host/netwareroom.h"
#include "platform/netware.h"

namespace tarvo::host::mqtt {

namespace {

constexpr int kQos = 1;

Station& of(void* self) { return *static_cast<Station*>(self); }

}  // namespace

// The epoll descriptor stays the same for the station's whole life while sockets come and go, so a
// caller can watch fd() once and for all.
Station::Station(const BrokerSettings& settings, const std::string& login, const std::string& host,
                 std::ostream* err)
    : client_(settings, this),
      topics_{roomTopic(settings.room), userTopic(settings.room, login), stationTopic(settings.room, host)},
      err_(err),
      epoll_(::epoll_create1(EPOLL_CLOEXEC)) {
  if (mosquitto* m = client_.handle()) {
    mosquitto_connect_callback_set(m, &Station::onConnect);
    mosquitto_subscribe_callback_set(m, &Station::onSubscribe);
    mosquitto_message_callback_set(m, &Station::onMessage);
    mosquitto_disconnect_callback_set(m, &Station::onDisconnect);
  }
}

Station::~Station() {
  client_.close();
  if (epoll_ >= 0) ::close(epoll_);
}

void Station::start(std::chrono::milliseconds limit) {
  attempt(std::chrono::steady_clock::now());
  if (attempting_) {
    // Running out of time is no failure: the text is empty then, the attempt stays open and
    // service() carries it on.
    const std::string why = client_.waitFor(limit, [this] { return subscribed_ || !refusal_.empty(); });
    if (!why.empty() || !refusal_.empty())
      lost(refusal_.empty() ? why : refusal_, std::chrono::steady_clock::now());
  }
  watch();
}

void Station::service() {
  const auto now = std::chrono::steady_clock::now();
  if (attempting_) {
    std::string why = client_.step();
    // onConnect only notes a refusal; the connection is closed here, after the library has
    // returned from its callback.
    if (why.empty() && !refusal_.empty()) why = refusal_;
    if (why.empty() && !loggedIn_ && now >= answerBy_) why = "no answer to the login";
    if (!why.empty()) lost(why, now);
  } else if (now >= nextAttempt_) {
    attempt(now);
  }
  watch();
}

void Station::poll(platform::NetWare& netware) {
  service();
  // Moves messages only while fewer than 16 are queued there; the rest stay here in order until a
  // later poll.
  while (!received_.empty() && netware.queuedBroadcasts() < kMaxWaiting) {
    netware.queueBroadcast(received_.front());
    received_.pop_front();
  }
}

std::optional<std::string> Station::take() {
  if (received_.empty()) return std::nullopt;
  std::string text = std::move(received_.front());
  received_.pop_front();
  return text;
}

void Station::attempt(std::chrono::steady_clock::time_point now) {
  // Clears what the last connection left, before callbacks of the new one can set it again.
  refusal_.clear();
  loggedIn_ = subscribed_ = false;
  answerBy_ = now + kAnswerLimit;
  if (std::string why = client_.connect(kKeepAliveSeconds); !why.empty()) {
    lost(why, now);
    return;
  }
  attempting_ = true;
}

// The reason is taken by value because callers pass refusal_, which is cleared below before the
// text is used.
void Station::lost(std::string why, std::chrono::steady_clock::time_point now) {
  client_.close();
  attempting_ = loggedIn_ = subscribed_ = false;
  refusal_.clear();
  watched_ = -1;  // closing the socket took it out of the epoll set
  // The first attempt after a working connection comes soon; then each waits
  // twice as long as the one before, up to a minute.
  nextAttempt_ = now + retry_;
  // The waits run 1, 2, 4, 8, 16, 32 and then 60 seconds, as 64 is cut to the limit. onConnect
  // sets the first one back.
  retry_ = std::min(retry_ * 2, kLastRetry);
  const platform::NetWareRoom& room = client_.settings().room;
  tell("tarvo: the room's broker " + room.host + ":" + std::to_string(brokerPort(room)) + ": " + why +
       "; trying again in the background");
}

void Station::tell(const std::string& trouble) {
  // The same trouble at every retry is written once. An empty text writes nothing but forgets the
  // last one, so trouble that returns after a good subscription is told again.
  if (trouble == told_) return;
  told_ = trouble;
  if (err_ && !trouble.empty()) *err_ << trouble << '\n';
}

void Station::watch() {
  const int socket = client_.socket();
  if (socket != watched_ && watched_ >= 0) ::epoll_ctl(epoll_, EPOLL_CTL_DEL, watched_, nullptr);
  if (socket < 0) {
    watched_ = -1;
    return;
  }
  // Asks for EPOLLOUT only while there is something to write: a connected socket is nearly always
  // writable and would wake the caller without end.
  const uint32_t events = EPOLLIN | (client_.wantsWrite() ? EPOLLOUT : 0u);
  if (socket == watched_ && events == watchedEvents_) return;
  epoll_event e{};
  e.events = events;
  e.data.fd = socket;
  // watched_ may have been reset while the socket is still in the set; adding it then fails with
  // EEXIST and the entry is changed instead.
  if (::epoll_ctl(epoll_, socket == watched_ ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, socket, &e) != 0 &&
      errno == EEXIST)
    ::epoll_ctl(epoll_, EPOLL_CTL_MOD, socket, &e);
  watched_ = socket;
  watchedEvents_ = events;
}

void Station::onConnect(mosquitto* m, void* self, int rc) {
  Station& s = of(self);
  if (rc != 0) {
    s.refusal_ = refusalText(rc);
    return;
  }
  s.loggedIn_ = true;
  ++s.logins_;
  s.retry_ = kFirstRetry;
  std::vector<char*> topics;
  for (std::string& t : s.topics_) topics.push_back(t.data());
  // One request for all three topics, made at every login, gives one answer whose entries follow
  // the order of topics_. Its id lets onSubscribe recognise it.
  if (mosquitto_subscribe_multiple(m, &s.subscription_, int(topics.size()), topics.data(), kQos, 0,
                                   nullptr) != MOSQ_ERR_SUCCESS)
    s.refusal_ = "cannot subscribe";
}

void Station::onSubscribe(mosquitto*, void* self, int mid, int count, const int* granted) {
  Station& s = of(self);
  if (mid != s.subscription_) return;
  // Set even if topics were refused, because start() waits for an answer, not for a favourable
  // one.
  s.subscribed_ = true;
  std::string refused;
  // A refused topic is answered with 0x80, above any QoS asked for here. Grants of 1, 0x80, 1 thus
  // name topics_[1], the user's topic.
  for (int i = 0; i < count && i < int(s.topics_.size()); ++i)
    if (granted[i] > kQos) refused += (refused.empty() ? "" : ", ") + s.topics_[size_t(i)];
  s.tell(refused.empty() ? std::string()
                         : "tarvo: the room's broker does not let this station read " + refused);
}

void Station::onMessage(mosquitto*, void* self, const mosquitto_message* message) {
  Station& s = of(self);
  if (!message->topic || std::find(s.topics_.begin(), s.topics_.end(), message->topic) == s.topics_.end())
    return;
  // The payload has a length and no closing zero, so it must not be read as a C string.
  std::string_view text(static_cast<const char*>(message->payload), size_t(std::max(message->payloadlen, 0)));
  // Keeps the first line: "hi\r\nmore" becomes "hi".
  text = text.substr(0, text.find('\n'));
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  // With 16 waiting the new message is dropped and the older ones stay.
  if (text.empty() || s.received_.size() >= kMaxWaiting) return;
  s.received_.push_back(broadcastText(text));
}

// A new socket can get the old one's number; forgetting it makes watch() add the new one instead
// of taking it for already watched.
void Station::onDisconnect(mosquitto*, void* self, int) { of(self).watched_ = -1; }

}  // namespace tarvo::host::mqtt
