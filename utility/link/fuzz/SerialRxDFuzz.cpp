// Fuzz target: any bytes on the serial line are cut into frames by the session without
// reading outside the buffer; every byte is consumed or kept as the start of a frame.
#include <cstdint>
#include <cstdlib>

#include "utility/link/DunvelProc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static talvo::CDunvelProc session;
    session.OpenSerial();
    talvo::COMMBUFF& buffer = session.SerialLink()->ReceiveBuffer();
    // Two pieces, as two reads would bring them.
    size_t half = size / 2;
    buffer.append(data, static_cast<uint32_t>(half));
    session.ProcessSerialInput();
    buffer.append(data + half, static_cast<uint32_t>(size - half));
    session.ProcessSerialInput();
    if (buffer.size() > 0) {
        auto lock = buffer.lock();
        uint8_t number = 0;
        // What is left is the start of a frame that waits for more bytes.
        if (buffer.data()[0] != 0xF1 || session.RxD(buffer.data(), buffer.size(), &number) != 0) std::abort();
    }
    session.CloseLinks();
    session.ClearSession();
    return 0;
}
