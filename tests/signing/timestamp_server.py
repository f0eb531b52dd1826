#!/usr/bin/env python3
"""A timestamp authority on loopback for the signing tests: answers RFC 3161
requests over HTTP with `openssl ts -reply`, signed by a throwaway TSA
certificate. Writes the port it listens on to <port file> once it is ready,
and counts the requests it answered in <count file>.

Usage: timestamp_server.py <openssl ts config> <port file> <count file>
"""
import http.server
import os
import subprocess
import sys
import tempfile

config, port_file, count_file = sys.argv[1:4]


class TimestampHandler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        request = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        with tempfile.TemporaryDirectory() as scratch:
            query = os.path.join(scratch, "request.tsq")
            reply = os.path.join(scratch, "reply.tsr")
            with open(query, "wb") as f:
                f.write(request)
            result = subprocess.run(
                ["openssl", "ts", "-reply", "-config", config, "-queryfile", query, "-out", reply],
                capture_output=True)
            if result.returncode != 0:
                sys.stderr.write(result.stderr.decode(errors="replace"))
                self.send_error(500)
                return
            with open(reply, "rb") as f:
                body = f.read()
        with open(count_file, "a") as f:
            f.write("answered\n")
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), TimestampHandler)
with open(port_file + ".part", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(port_file + ".part", port_file)
server.serve_forever()
