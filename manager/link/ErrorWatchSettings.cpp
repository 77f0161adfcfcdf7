/*
 * Packs the four switches into one ERR mask, which is published with a single atomic store for the
 * receive threads.
 */
#include "manager/link/ErrorWatchSettings.h"

#include "manager/link/KeldraProtocol.h"

namespace talvo::keldra {

void CErrorWatchSettings::Set(bool pad, bool proj, bool amp, bool mem) {
    uint8_t bits = 0;
    if (proj) bits |= kErrProjector;
    if (amp) bits |= kErrAmplifier;
    if (pad) bits |= kErrKeypad;
    if (mem) bits |= kErrMemory;
    m_bits.store(bits, std::memory_order_relaxed);
}

} // namespace talvo::keldra
