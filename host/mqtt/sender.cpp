/*
 * Publishes one message over a short-lived connection and turns the broker's answer into an exit
 * status. The callbacks do no more than note answers in an Answers object, while publishMessage()
 * steps the client until the awaited one is there: first the login's, then the publish's.
 */
#include "host/mqtt/sender.h"

#include <mosquitto.h>

#include <optional>

#include "host/broadcastchannel.h"
#include "host/netwareroom.h"

namespace tarvo::host::mqtt {

namespace {

constexpr int kKeepAliveSeconds = 30;
constexpr int kNotAuthorised = 0x87;

// Written by the callbacks through the client's owner pointer, so it is declared before the client
// and outlives it. An empty optional means no answer yet, which differs from an answer of 0,
// success.
struct Answers {
  std::optional<int> connack;
  int message = -1;
  std::optional<int> puback;
};

void onConnect(mosquitto*, void* self, int rc, int, const mosquitto_property*) {
  static_cast<Answers*>(self)->connack = rc;
}

void onPublish(mosquitto*, void* self, int mid, int reason, const mosquitto_property*) {
  Answers& a = *static_cast<Answers*>(self);
  if (mid == a.message) a.puback = reason;
}

}  // namespace

int publishMessage(BrokerSettings settings, const std::string& topic, const std::string& text,
                   std::ostream& err) {
  const std::string broker = settings.room.host + ":" + std::to_string(brokerPort(settings.room));
  if (text.size() > BroadcastChannel::kMaxLine) {
    err << "tarvo: refused: longer than " << BroadcastChannel::kMaxLine << " bytes\n";
    return 1;
  }
  // Version 5: only its answer to a publish tells a refusal by the access list.
  settings.protocol = MQTT_PROTOCOL_V5;
  // Without an id the broker sees a new client. With the station's id it would end the running
  // station's connection, as a broker allows one connection per id.
  settings.clientId.clear();
  Answers answers;
  BrokerClient client(settings, &answers);
  if (mosquitto* m = client.handle()) {
    mosquitto_connect_v5_callback_set(m, onConnect);
    mosquitto_publish_v5_callback_set(m, onPublish);
  }
  std::string why = client.connect(kKeepAliveSeconds);
  if (why.empty()) why = client.waitFor(kSendLimit, [&] { return answers.connack.has_value(); });
  // Tests the answer and not the error: a broker may refuse the login and hang up at once, and
  // then the refusal is the better reason.
  if (!answers.connack) {
    err << "tarvo: no broker at " << broker << ": " << (why.empty() ? "no answer to the login" : why) << '\n';
    return 1;
  }
  if (*answers.connack != 0) {
    err << "tarvo: the broker at " << broker << " " << refusalText(*answers.connack) << '\n';
    return 1;
  }
  // QoS 1 makes the broker acknowledge the message, and its id is stored in answers.message for
  // onPublish to match. The size check above keeps the cast to int in range.
  const int rc = mosquitto_publish_v5(client.handle(), &answers.message, topic.c_str(), int(text.size()),
                                      text.data(), 1, false, nullptr);
  if (rc != MOSQ_ERR_SUCCESS) {
    err << "tarvo: cannot send to " << broker << ": " << errorText(rc) << '\n';
    return 1;
  }
  why = client.waitFor(kSendLimit, [&] { return answers.puback.has_value(); });
  client.close();
  if (!answers.puback) {
    err << "tarvo: the broker at " << broker
        << " did not answer: " << (why.empty() ? "no answer in time" : why) << '\n';
    return 1;
  }
  if (*answers.puback == kNotAuthorised) {
    err << "tarvo: not allowed: the broker at " << broker << " does not let " << settings.user << " send to "
        << topic << '\n';
    return 1;
  }
  // In MQTT 5, codes from 0x80 up are failures. Lower ones count as taken, such as 0x10, which
  // says that nobody subscribes to the topic.
  if (*answers.puback >= 0x80) {
    err << "tarvo: the broker at " << broker
        << " refused the message: " << mosquitto_reason_string(*answers.puback) << '\n';
    return 1;
  }
  return 0;
}

}  // namespace tarvo::host::mqtt
