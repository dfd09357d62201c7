"""An SMTP server for the mail tests: keeps each message it accepts.

Every message becomes NNN.eml (the bytes as received) and NNN.json (envelope
sender, recipients, whether the session was authenticated and encrypted) in
the folder; every client connection adds a line to connections.log. Prints
"PORT n" once it listens on 127.0.0.1 and runs until standard input closes.

Modes: plain (no TLS, no AUTH), starttls (offers STARTTLS, AUTH only after
it), tls (implicit TLS, AUTH). With AUTH a message is taken only from an
authenticated client.
"""
import argparse
import base64
import email
import email.policy
import json
import os
import socket
import ssl
import sys
import threading
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--folder", required=True)
    p.add_argument("--mode", choices=["plain", "starttls", "tls"], default="plain")
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--user", default="")
    # The password is read from a file, never given on the command line.
    p.add_argument("--password-file")
    a = p.parse_args()

    folder = a.folder
    os.makedirs(folder, exist_ok=True)
    connections = os.path.join(folder, "connections.log")
    lock = threading.Lock()
    count = [0]

    password = b""
    if a.password_file:
        with open(a.password_file, "rb") as f:
            password = f.read()

    class Sink:
        async def handle_DATA(self, server, session, envelope):
            with lock:
                count[0] += 1
                n = count[0]
            base = os.path.join(folder, "%03d" % n)
            with open(base + ".eml", "wb") as f:
                f.write(envelope.original_content or envelope.content)
            # The .json last: a test waits for it.
            raw = envelope.original_content or envelope.content
            # Read back by Python's own parser, as a mail program reads it.
            message = email.message_from_bytes(raw, policy=email.policy.default)
            body = message.get_body(preferencelist=("plain", "html"))
            attachments = [{"name": part.get_filename(), "type": part.get_content_type(),
                            "bytes": base64.b64encode(part.get_payload(decode=True)).decode()}
                           for part in message.iter_attachments()]
            with open(base + ".json", "w") as f:
                json.dump({"from": envelope.mail_from, "to": envelope.rcpt_tos,
                           "authenticated": bool(session.authenticated),
                           "tls": server.transport.get_extra_info("ssl_object") is not None,
                           "subject": str(message["subject"]), "fromHeader": str(message["from"]),
                           "toHeader": str(message["to"]),
                           "bodyType": body.get_content_type() if body else "",
                           "body": body.get_content() if body else "",
                           "attachments": attachments}, f, ensure_ascii=False)
            return "250 OK"

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login == a.user.encode()
              and auth_data.password == password)
        return AuthResult(success=ok, handled=False)

    class CountingSMTP(SMTP):
        def connection_made(self, transport):
            # Called once more after STARTTLS on the same connection.
            if self._original_transport is None:
                with lock, open(connections, "a") as f:
                    f.write("%s\n" % (transport.get_extra_info("peername"),))
            super().connection_made(transport)

    class SinkController(Controller):
        def factory(self):
            return CountingSMTP(self.handler, **self.SMTP_kwargs)

    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()

    context = None
    if a.mode != "plain":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(a.cert, a.key)
    kwargs = {}
    if a.mode == "starttls":
        kwargs = dict(tls_context=context, auth_require_tls=True, authenticator=authenticator, auth_required=True)
    elif a.mode == "tls":
        kwargs = dict(ssl_context=context, auth_require_tls=False, authenticator=authenticator, auth_required=True)
    controller = SinkController(Sink(), hostname="127.0.0.1", port=port, **kwargs)
    controller.start()
    # The controller's own start-up connection is logged before the tests count.
    for _ in range(500):
        if os.path.exists(connections):
            break
        time.sleep(0.01)
    print("PORT %d" % port, flush=True)
    sys.stdin.read()
    controller.stop()


if __name__ == "__main__":
    main()
