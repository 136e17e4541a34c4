// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "shared/DecoderChannel.h"
#include "shared/DecoderProtocol.h"
#include "shared/SharedRegion.h"

#include <vector>

// The tests' own worker, korvandi-decoder-probe, plays a worker that a file
// has taken over: it knows the protocol and bends it. What it does comes
// from outside the protocol, so that the shipped worker knows none of it:
// before its first message, from its program's name
// (korvandi-decoder-probe-WORD, a link the tests make); on a request, from
// a file whose bytes begin "probe WORD". Anything else it serves as the
// real worker does.
namespace Probe {

void beforeHello(DecoderChannel& channel, const char* program);
void onRequest(DecoderChannel& channel, const decoding::Request& request, std::vector<SharedRegion>& regions);

} // namespace Probe
