#pragma once
// The compound document container of Excel 97-2003 files: a small FAT file system in one file.
// We write a container holding one stream and read any stream back from well-formed files.
#include <string>

namespace talvo {

// The whole file for a container whose only stream is named streamName (at most 31 characters)
// and holds the bytes. Streams under 4096 bytes are padded to 4096 so that they live in
// ordinary sectors (no mini stream is needed); readers of the formats we store ignore the padding.
std::string BuildCompoundFile(const std::u16string& streamName, const std::string& stream);

// Finds the stream by name (compared exactly) in the root storage of a container and copies its
// bytes. False when the bytes are not a well-formed container or hold no such stream.
bool ReadCompoundStream(const std::string& file, const std::u16string& streamName, std::string& stream);

} // namespace talvo
