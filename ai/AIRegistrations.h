// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in engines of the registry: OpenAI, Ollama, Anthropic, the screen-grounding engine and
// OpenRouter, created and registered in that order once the application object exists, and released before
// it goes.
//
// Threads: main thread, before the main window is made and after it is gone.
#pragma once

namespace qv {

/// Creates the five engines and registers them in order (the Ollama engine queues its first model read).
void RegisterBuiltInEngines();
/// Cancels what the engines have in flight (model reads included, so quitting never waits for a server),
/// drops this unit's references (each in a guard of its own, OpenAI's last) and empties the registry. Safe to
/// call twice or without RegisterBuiltInEngines().
void ReleaseBuiltInEngines();

/// RegisterBuiltInEngines() for the lifetime of the guard: made after the application object, before the main
/// window, so it ends after the window and before the application object.
class ScopedBuiltInEngines
{
public:
    ScopedBuiltInEngines() { RegisterBuiltInEngines(); }
    ~ScopedBuiltInEngines() { ReleaseBuiltInEngines(); }
    ScopedBuiltInEngines(const ScopedBuiltInEngines&) = delete;
    ScopedBuiltInEngines& operator=(const ScopedBuiltInEngines&) = delete;
};

} // namespace qv
