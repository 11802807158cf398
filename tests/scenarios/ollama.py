# SPDX-License-Identifier: GPL-3.0-or-later
"""A local model server for the scenarios that speaks the part of Ollama's interface the program uses: the
installed models (GET /api/tags, one: llama3.2:latest), text generation (POST /api/generate) and chat
(POST /api/chat), each answered with the text given on the command line. Listens on 127.0.0.1 at a free port
and writes its base address into the file named on its command line once it listens; every request is
logged on standard output as "METHOD PATH BODY"."""
import json
import sys
from http.server import BaseHTTPRequestHandler

from localserver import serve

address_file, answer = sys.argv[1], sys.argv[2]
MODEL = "llama3.2:latest"


class Handler(BaseHTTPRequestHandler):
    def _reply(self, body):
        data = json.dumps(body).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def _log(self, body=b""):
        print(self.command, self.path, body.decode("utf-8", "replace"), flush=True)

    def do_GET(self):
        self._log()
        if self.path == "/api/tags":
            self._reply({"models": [{"name": MODEL, "model": MODEL, "modified_at": "2024-10-01T00:00:00Z",
                                     "size": 2019393189, "digest": "a80c4f17acd5"}]})
        else:
            self.send_error(404)

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length") or 0))
        self._log(body)
        if self.path == "/api/generate":
            self._reply({"model": MODEL, "created_at": "2024-10-01T00:00:00Z", "response": answer, "done": True})
        elif self.path == "/api/chat":
            self._reply({"model": MODEL, "created_at": "2024-10-01T00:00:00Z",
                         "message": {"role": "assistant", "content": answer}, "done": True})
        else:
            self.send_error(404)

    def log_message(self, *args):
        pass


serve(Handler, address_file)
