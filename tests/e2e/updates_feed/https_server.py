#!/usr/bin/env python3
"""Serves a folder over https on 127.0.0.1, a free port; prints the port, logs each path.

Paths under /drip/ answer with headers for 4096 bytes and then send one byte every half
second (logging "drip N" after the Nth and "drip ended" once the client has gone); paths
under /silent/ are never answered.

Usage: https_server.py FOLDER CERT KEY LOG
"""
import functools
import http.server
import ssl
import sys
import time

folder, cert, key, log = sys.argv[1:5]


def note(line):
    with open(log, "a", encoding="utf-8") as out:
        out.write(line + "\n")


class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        note(self.path)
        if self.path.startswith("/silent/"):
            time.sleep(600)
            return
        if self.path.startswith("/drip/"):
            self.send_response(200)
            self.send_header("Content-Length", "4096")
            self.end_headers()
            try:
                for sent in range(1, 4097):
                    self.wfile.write(b"x")
                    self.wfile.flush()
                    note("drip %d" % sent)
                    time.sleep(0.5)
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
                pass
            note("drip ended")
            return
        super().do_GET()

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=folder))
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
