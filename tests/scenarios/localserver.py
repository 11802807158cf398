# SPDX-License-Identifier: GPL-3.0-or-later
"""What the scenarios' local HTTP services share: listening on 127.0.0.1 at a free port and telling the case
the base address through a file that appears whole once the server listens."""
import os
from http.server import HTTPServer


def serve(handler, address_file):
    server = HTTPServer(("127.0.0.1", 0), handler)
    with open(address_file + ".part", "w") as f:
        f.write(f"http://127.0.0.1:{server.server_address[1]}")
    # The rename makes the address appear whole.
    os.rename(address_file + ".part", address_file)
    server.serve_forever()
