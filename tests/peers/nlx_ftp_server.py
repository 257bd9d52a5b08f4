#!/usr/bin/python3
"""Registration server for tests, FTP form.

A real FTP server (pyftpdlib) on an ephemeral loopback port. A retrieval's
file name is the Base64 text of a masked search request; the server
unmasks it with the byte at offset 13, logs the request, and sends back
the masked answer on the data connection: a 40-byte head and one 580-byte
record per recorder. The records are generated from their index.

Prints "PORT <n>" on stdout once it listens; runs until terminated.
"""
import argparse
import base64
import logging
import struct
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

HEAD = 40
RECORD = 580
FTP_BODY = 596


def xor(data, mask):
    return bytes(b ^ mask for b in data)


def unmask_message(data):
    mask = data[13]
    out = bytearray(xor(data, mask))
    out[13] = mask
    return bytes(out), mask


def text(data):
    return data.split(b"\0", 1)[0].decode("latin-1")


def field(value, size):
    raw = value.encode("latin-1")[:size]
    return raw + b"\0" * (size - len(raw))


ADDRESS_PREFIX = "10.1."


def record(index, identifier):
    return b"".join([
        field(identifier, 68),
        field("TELVA", 16),
        field("", 128),
        field("DVR-%03d" % index, 256),
        field("SN%05d" % index, 32),
        field("00:1a:2b:00:%02x:%02x" % (index // 256, index % 256), 24),
        field(ADDRESS_PREFIX + "%d.%d" % (index // 256, index % 256), 24),
        struct.pack("<IIII", index, 0, 0, 0),
        field("", 16),
    ])


class Handler(FTPHandler):
    options = None
    answer_mask = 0x37

    def respond(self, resp, *args, **kwargs):
        # The client connects the data channel before it asks; answer the
        # way the registration server does either way.
        if resp.startswith("125 "):
            resp = "150 Sending the answer."
        return super().respond(resp, *args, **kwargs)

    def pre_process_command(self, line, cmd, arg):
        if cmd == "RETR" and self.authenticated:
            self.answer(arg)
            return
        return super().pre_process_command(line, cmd, arg)

    def log_request(self, entry):
        if self.options.log:
            with open(self.options.log, "a") as f:
                f.write(entry + "\n")

    def answer(self, name):
        try:
            raw = base64.b64decode(name, validate=True)
        except Exception:
            self.log_request("bad-base64")
            self.respond("550 Bad name.")
            return
        if len(raw) != HEAD + FTP_BODY:
            self.log_request("bad-size %d" % len(raw))
            self.respond("550 Bad request.")
            return
        plain, mask = unmask_message(raw)
        (mark1, model_word, mark2, kind, _mask, bits, body_length, _total, start, count,
         _reserved) = struct.unpack("<III BB2x I I I I I I", plain[:HEAD])
        body = plain[HEAD:]
        identifier = text(body[0:68])
        serial = text(body[468:500])
        mac = text(body[500:524])
        self.log_request("start=%d count=%d bits=%d model=%d body=%d kind=%d marks=%d id=%s serial=%s mac=%s" % (
            start, count, bits, model_word >> 16, body_length, kind,
            int(mark1 == 0xFFFFFFFF and mark2 == 0xFFFFFFFF), identifier, serial, mac))

        opts = self.options
        if opts.mode == "stall":
            self.respond("150 Sending the answer.")  # and then nothing
            return
        total = opts.total
        sent = max(0, min(count, total - start))
        if opts.empty_from is not None and start >= opts.empty_from:
            sent = 0
        # --extra: the answer carries more records than were asked for.
        sent += opts.extra if sent else 0
        head = bytearray(struct.pack("<III BB2x I I I I I I", 0xFFFFFFFF, 0, 0xFFFFFFFF, 32, 0, 0, RECORD,
                                     total, start, sent, 0))
        answer_mask = Handler.answer_mask
        Handler.answer_mask = Handler.answer_mask % 250 + 1  # a new mask every answer
        head = bytearray(xor(head, answer_mask))
        head[13] = answer_mask
        data = bytes(head) + b"".join(xor(record(start + i, identifier), answer_mask) for i in range(sent))
        if opts.mode == "cut":
            data = data[:HEAD + RECORD // 2]
        self.push_dtp_data(data, isproducer=False, cmd="RETR")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--user", default="aa")
    parser.add_argument("--password", default="kq")
    parser.add_argument("--total", type=int, default=0)
    parser.add_argument("--empty-from", type=int, default=None)
    parser.add_argument("--extra", type=int, default=0)
    parser.add_argument("--mode", default="normal", choices=["normal", "stall", "cut"])
    parser.add_argument("--log", default=None)
    parser.add_argument("--home", default="/tmp")
    parser.add_argument("--address-prefix", default="10.1.")
    options = parser.parse_args()
    global ADDRESS_PREFIX
    ADDRESS_PREFIX = options.address_prefix

    logging.basicConfig(level=logging.CRITICAL)
    authorizer = DummyAuthorizer()
    authorizer.add_user(options.user, options.password, options.home, perm="elr")
    Handler.authorizer = authorizer
    Handler.options = options
    Handler.banner = "Registration server ready."
    Handler.passive_ports = None
    Handler.auth_failed_timeout = 0  # a refused login answers at once
    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.socket.getsockname()[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
