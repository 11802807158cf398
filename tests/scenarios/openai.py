# SPDX-License-Identifier: GPL-3.0-or-later
"""An OpenAI-style service for the scenarios: text completions (POST /v1/chat/completions and
/v1/completions), each answered with the text given on the command line when the request carries the key
given on the command line ("Authorization: Bearer KEY"), else refused with 401 as the service refuses a
missing or wrong key. Listens on 127.0.0.1 at a free port and writes its base address into the file named on
its command line once it listens; every request is logged on standard output as one JSON line: method, path,
whether the key was the right one, and when it came.

    openai.py ADDRESS_FILE KEY ANSWER
"""
import json
import sys
import time
from http.server import BaseHTTPRequestHandler

from localserver import serve

address_file, key, answer = sys.argv[1], sys.argv[2], sys.argv[3]


class Handler(BaseHTTPRequestHandler):
    def _reply(self, status, body):
        data = json.dumps(body).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length") or 0))
        keyed = self.headers.get("Authorization") == "Bearer " + key
        print(json.dumps(dict(method="POST", path=self.path, key=keyed, t=time.time())), flush=True)
        if not keyed:
            self._reply(401, {"error": {"message": "Incorrect API key provided.", "type": "invalid_request_error"}})
        elif self.path == "/v1/chat/completions":
            self._reply(200, {"choices": [{"index": 0, "message": {"role": "assistant", "content": answer}}]})
        elif self.path == "/v1/completions":
            self._reply(200, {"choices": [{"index": 0, "text": answer}]})
        else:
            self._reply(404, {"error": {"message": "no such resource"}})

    def do_GET(self):
        print(json.dumps(dict(method="GET", path=self.path, t=time.time())), flush=True)
        self._reply(200, {"data": [{"id": "gpt-4o"}]})

    def log_message(self, *args):
        pass


serve(Handler, address_file)
