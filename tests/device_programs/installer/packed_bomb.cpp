/*
 * Lays out a cabinet by hand: header, two folder entries, file entries, then the data blocks of
 * both folders. The small helpers append little-endian numbers and wrap data into checksummed
 * blocks, and WriteBombCabinet puts the parts together. It builds the file entries and stored
 * blocks before the header, because the header's offsets and total size depend on their lengths,
 * and then writes everything in the order those offsets assume. The compressed full block is made
 * once and written repeatedly, so memory use does not grow with the size of the bomb.
 */
#include "packed_bomb.h"

#include <zlib.h>

#include <fstream>

namespace install_tests {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The most uncompressed data one cabinet block may hold; both folders are cut at this size.
constexpr std::uint32_t kBlock = 32768;

void Put16(Bytes& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(Bytes& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The cabinet checksum: the bytes taken as little-endian 32-bit words and
// XORed, the last one to three bytes as one word, high byte first.
std::uint32_t Checksum(const std::uint8_t* data, std::size_t size, std::uint32_t seed)
{
    // The seed lets one checksum continue another, which DataBlock uses to cover two separate
    // buffers.
    std::uint32_t sum = seed;
    std::size_t at = 0;
    for (; at + 4 <= size; at += 4)
        sum ^= data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) | (static_cast<std::uint32_t>(data[at + 3]) << 24);
    // For the leftover bytes 01 02 03 this gives 0x010203, whereas whole words are read low byte
    // first. With nothing left over it stays 0 and the XOR changes nothing.
    std::uint32_t last = 0;
    for (; at < size; ++at)
        last = (last << 8) | data[at];
    return sum ^ last;
}

// One data block: checksum, compressed and uncompressed sizes, the data.
Bytes DataBlock(const Bytes& packed, std::size_t unpacked)
{
    // Built apart from the block because the checksum covers the sizes too, yet stands before
    // them.
    Bytes sizes;
    Put16(sizes, static_cast<std::uint16_t>(packed.size()));
    Put16(sizes, static_cast<std::uint16_t>(unpacked));
    Bytes block;
    // The data is summed first and its result seeds the sum over the four size bytes. They must
    // stay two calls: joined into one buffer, data whose length is not a multiple of four would
    // shift the sizes across word borders.
    Put32(block, Checksum(sizes.data(), sizes.size(), Checksum(packed.data(), packed.size(), 0)));
    block.insert(block.end(), sizes.begin(), sizes.end());
    block.insert(block.end(), packed.begin(), packed.end());
    return block;
}

// An MSZIP block of zero bytes: "CK" and a raw deflate stream of its own.
Bytes ZeroBlock(std::size_t size)
{
    const Bytes zeros(size, 0);
    Bytes packed(2 + compressBound(static_cast<uLong>(size)));
    packed[0] = 'C';
    packed[1] = 'K';
    z_stream stream{};
    // Negative window bits make zlib write raw deflate data, without its own header and trailer,
    // as MSZIP expects after "CK"; 15 stands for a 32 KiB window.
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    stream.next_in = const_cast<Bytef*>(zeros.data());
    stream.avail_in = static_cast<uInt>(zeros.size());
    stream.next_out = packed.data() + 2;
    stream.avail_out = static_cast<uInt>(packed.size() - 2);
    // One call finishes the stream, since all the input is present and the output has room for it.
    // The block refers to no earlier data, which is why the same bytes can be repeated for every
    // full block.
    deflate(&stream, Z_FINISH);
    packed.resize(2 + stream.total_out);
    deflateEnd(&stream);
    return DataBlock(packed, size);
}

void PutFileEntry(Bytes& out, std::uint32_t size, std::uint32_t offset, std::uint16_t folder, const std::string& name)
{
    Put32(out, size);
    Put32(out, offset);
    Put16(out, folder);
    // Years count from 1980 in the top seven bits: 44 << 9 | 1 << 5 | 1 is 0x5821.
    Put16(out, 0x5821); // 2024-01-01
    Put16(out, 0);
    Put16(out, 0x20); // archive
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
}

} // namespace

ce::Expected<void> WriteBombCabinet(const std::filesystem::path& cabinet,
                                    const std::vector<ce::installer::CabinetFile>& files, const std::string& bombName,
                                    std::uint64_t bombSize)
{
    const std::uint64_t fullBlocks = bombSize / kBlock;
    const std::size_t tail = static_cast<std::size_t>(bombSize % kBlock);
    // The folder entry counts its blocks in 16 bits, and a remainder takes one more: 100,000 bytes
    // are 3 full blocks and a tail of 1,696, so 4. Checked before the file is opened, so a refusal
    // leaves nothing written.
    if (fullBlocks + (tail != 0) > 0xFFFF)
        return ce::Failure("a bomb of " + std::to_string(bombSize) + " bytes needs more blocks than a folder holds");

    // Folder 0: the small files one after another, stored.
    Bytes stored;
    Bytes entries;
    for (const auto& file : files) {
        // The offset is the length of the data gathered so far, so the entry must be made before
        // the file's own bytes are appended.
        PutFileEntry(entries, static_cast<std::uint32_t>(file.data.size()), static_cast<std::uint32_t>(stored.size()),
                     0, file.name);
        stored.insert(stored.end(), file.data.begin(), file.data.end());
    }
    PutFileEntry(entries, static_cast<std::uint32_t>(bombSize), 0, 1, bombName);
    Bytes storedBlocks;
    std::uint16_t storedCount = 0;
    for (std::size_t at = 0; at < stored.size(); at += kBlock, ++storedCount) {
        const Bytes part(stored.begin() + static_cast<std::ptrdiff_t>(at),
                         stored.begin() +
                             static_cast<std::ptrdiff_t>(std::min<std::size_t>(at + kBlock, stored.size())));
        const Bytes block = DataBlock(part, part.size());
        storedBlocks.insert(storedBlocks.end(), block.begin(), block.end());
    }
    const Bytes full = ZeroBlock(kBlock);
    const Bytes last = tail != 0 ? ZeroBlock(tail) : Bytes{};

    // The fixed header takes 36 bytes and each folder entry 8 (an offset and two 16-bit fields),
    // so the file entries start at 52.
    const std::uint32_t header = 36, folders = 2 * 8;
    const std::uint32_t filesAt = header + folders;
    const std::uint32_t storedAt = filesAt + static_cast<std::uint32_t>(entries.size());
    const std::uint64_t bombAt = storedAt + storedBlocks.size();
    const std::uint64_t total = bombAt + fullBlocks * full.size() + last.size();
    Bytes head{'M', 'S', 'C', 'F'};
    Put32(head, 0);
    Put32(head, static_cast<std::uint32_t>(total));
    Put32(head, 0);
    Put32(head, filesAt);
    Put32(head, 0);
    head.push_back(3); // format 1.3
    head.push_back(1);
    Put16(head, 2);                                            // folders
    Put16(head, static_cast<std::uint16_t>(files.size() + 1)); // files
    Put16(head, 0);                                            // flags
    Put16(head, 0);                                            // set
    Put16(head, 0);                                            // cabinet in the set
    Put32(head, storedAt);
    Put16(head, storedCount);
    Put16(head, 0); // stored
    Put32(head, static_cast<std::uint32_t>(bombAt));
    Put16(head, static_cast<std::uint16_t>(fullBlocks + (tail != 0)));
    Put16(head, 1); // MSZIP

    std::ofstream out(cabinet, std::ios::binary | std::ios::trunc);
    auto write = [&out](const Bytes& bytes) {
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    write(head);
    write(entries);
    write(storedBlocks);
    for (std::uint64_t i = 0; i < fullBlocks; ++i)
        write(full);
    write(last);
    // Closed before the check, so that a failure to flush the last bytes is reported as well.
    out.close();
    if (!out)
        return ce::Failure(cabinet.string() + ": cannot be written");
    return ce::Done();
}

} // namespace install_tests
