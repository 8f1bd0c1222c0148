#!/bin/sh
# Makes a certificate authority of the room's own and the broker's
# certificate signed by it, for a broker reached as HOST (a name or an IP
# address). The stations trust ca.crt (netware.ca); the broker uses
# broker.crt and broker.key. Needs openssl.
# Usage: make-certificates.sh FOLDER HOST [DAYS]
set -eu
[ $# -ge 2 ] || { echo "usage: $0 FOLDER HOST [DAYS]" >&2; exit 2; }
dir=$1 host=$2 days=${3:-825}
mkdir -p "$dir"
cd "$dir"
case $host in
  *[!0-9.]*) san="DNS:$host" ;;
  *) san="IP:$host" ;;
esac
umask 077
openssl req -x509 -newkey rsa:2048 -nodes -days "$days" -subj "/CN=tarvo room CA" \
  -keyout ca.key -out ca.crt 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=$host" -keyout broker.key -out broker.csr 2>/dev/null
printf 'subjectAltName=%s\n' "$san" > broker.ext
openssl x509 -req -in broker.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days "$days" \
  -extfile broker.ext -out broker.crt 2>/dev/null
rm -f broker.csr broker.ext ca.srl
chmod 644 ca.crt broker.crt
