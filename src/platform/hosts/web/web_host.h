// The web host (web_host.cpp): the reader in a web page, as WebAssembly. Built only by the web
// build, beside the page's own files in this folder. Platform-internal.
#pragma once

#include <memory>

#include "platform/machine.h"

namespace machine {

// The host of the page the program runs in: its canvas, its events, its audio worklet and its
// clock. One at a time.
std::unique_ptr<Host> make_web_host();

}  // namespace machine
