#!/usr/bin/env python3
"""Opens a WebSocket over TLS to 127.0.0.1:PORT, trusting the certificate
CERT only, and prints the status line of the server's answer and the first
12 bytes it sends through the WebSocket (the RFB version).

    wss_probe.py PORT CERT
"""
import base64
import os
import socket
import ssl
import sys

port, cert = int(sys.argv[1]), sys.argv[2]
context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
context.load_verify_locations(cert)
context.check_hostname = False
with socket.create_connection(("127.0.0.1", port), timeout=5) as raw:
    with context.wrap_socket(raw) as tls:
        key = base64.b64encode(os.urandom(16)).decode()
        tls.sendall(("GET /websockify HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                     "Connection: Upgrade\r\nOrigin: https://127.0.0.1\r\nSec-WebSocket-Key: %s\r\n"
                     "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Protocol: binary\r\n\r\n" % key).encode())
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = tls.recv(4096)
            if not chunk:
                sys.exit("closed during the handshake")
            data += chunk
        head, rest = data.split(b"\r\n\r\n", 1)
        print(head.split(b"\r\n")[0].decode())
        while len(rest) < 14:
            chunk = tls.recv(4096)
            if not chunk:
                sys.exit("closed before the version")
            rest += chunk
        # A server's frame: two header bytes, then the payload.
        print(rest[2:14].decode(errors="replace"))
