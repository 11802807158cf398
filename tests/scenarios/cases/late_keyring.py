# SPDX-License-Identifier: GPL-3.0-or-later
"""An API key kept in a keyring that answers late. The settings say that the keyring holds the OpenAI key; the
keyring (tests/scenarios/secrets.py) answers nothing for 3 s after it is first asked. Quorvel's window shows
without asking it; an AI text action played at once asks for the key, waits for it, and its request reaches
the service (tests/scenarios/openai.py, the engine's address set to it) with that key, after the keyring
answered and never without the key; the answer lands in its variable."""
import json
import os
import time

from qvscen import HERE, User, action, check, header, wait_for

TIME_LIMIT = 180
WORLDS = ("services",)
PENDING = "W6-07: no setting points the OpenAI engine at a local service yet"
KEY = "sk-scenario-keyring-key"
ANSWER = "Hello with the key from the keyring"
LATE_S = 3


def jsonl(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [json.loads(line) for line in f if line.strip()]


def start_keyring(d):
    log = d.file("keyring.jsonl")
    p = d.start_process("keyring", ["/usr/bin/python3", os.path.join(HERE, "secrets.py"), log, str(LATE_S),
                                    f"AI/OpenAIAPIKey={KEY}"])
    wait_for(lambda: any(e["method"] == "ready" for e in jsonl(log)) or not p.alive(), 15, "the keyring")
    check(p.alive(), "the keyring did not start:\n" + p.output())
    return log


def start_service(d):
    address_file = d.file("service-address")
    p = d.start_process("openai", ["/usr/bin/python3", os.path.join(HERE, "openai.py"), address_file, KEY, ANSWER])
    wait_for(lambda: os.path.exists(address_file) or not p.alive(), 15, "the AI service")
    check(p.alive(), "the AI service did not start:\n" + p.output())
    with open(address_file) as f:
        return p, f.read().strip()


def write_settings(d, address):
    folder = os.path.join(d.home, ".config", "Quorvel")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "config.xml"), "w") as f:
        f.write('<?xml version="1.0" encoding="utf-8"?>\n<xml>\n  <qvconfig>\n    <AI>\n'
                "      <DefAITextEngine>OpenAI</DefAITextEngine>\n"
                f"      <OpenAIURL>{address}</OpenAIURL>\n"
                "    </AI>\n    <Keyring>\n      <Entries>AI/OpenAIAPIKey</Entries>\n    </Keyring>\n"
                "  </qvconfig>\n</xml>\n")


def run(d):
    user = User(d)
    keyring_log = start_keyring(d)
    service, address = start_service(d)
    write_settings(d, address)
    answer_file = d.file("answer.txt")
    macro = d.macro(d.file("ai.qvf"), [action(33, text="Say hello|D||0|80|80||0", targetLabel="answer"),
                                       action(39, text=answer_file, targetLabel="answer")], **header())

    app = d.start_quorvel(f"-open={macro}")
    check(not [e for e in jsonl(keyring_log) if e["method"] != "ready"],
          "the keyring was asked before anything needed a secret")
    played = time.time()
    app.find("button", "Play").click(user)
    wait_for(lambda: os.path.exists(answer_file), 40, "the answer in its file")
    with open(answer_file) as f:
        got = f.read()
    check(got == ANSWER, f"the variable holds {got!r}")

    calls = [e for e in jsonl(keyring_log) if e["method"] != "ready"]
    asked = [e["t"] for e in calls if "path" in e]
    answered = [e["t"] for e in calls if e.get("answered")]
    check(asked and asked[0] >= played, "the keyring was not asked when the action needed the key")
    requests = [json.loads(line) for line in service.output().splitlines() if line.startswith("{")]
    posts = [r for r in requests if r["method"] == "POST"]
    check(posts and all(r["key"] for r in posts), f"a request went out without the key: {posts}")
    check(posts[0]["t"] >= max(answered), "the request went out before the keyring answered")
    check(max(answered) - asked[0] >= LATE_S - 0.1, "the keyring answered sooner than it should have")
