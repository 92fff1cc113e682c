#pragma once
// A channel in memory for job tests: it keeps what it takes, may take only so many bytes before it
// holds, and may fail after so many bytes as a device that goes away would.
#include "output/channel.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <string>

class MemoryChannel final : public vellum::Channel {
public:
    MemoryChannel() : Channel("memory") {}

    bool IsReady() override { return !HasFailed(); }
    void WaitReady(uint32_t) override {}
    vellum::ChannelAnswer Write(std::string_view bytes, uint32_t) override
    {
        if (HasFailed()) return vellum::ChannelAnswer::Failed();
        if (bytes_.size() >= failAfter) return Fail(EIO);
        const size_t n = std::min({bytes.size(), room, failAfter - bytes_.size()});
        room -= n;
        bytes_.append(bytes.substr(0, n));
        if (copy) copy->append(bytes.substr(0, n));
        return n > 0 ? vellum::ChannelAnswer::Taken(n) : vellum::ChannelAnswer::NotReady();
    }
    vellum::ChannelAnswer Drain(uint32_t) override
    {
        return HasFailed() ? vellum::ChannelAnswer::Failed() : vellum::ChannelAnswer::Taken(0);
    }
    bool Close() override { return !HasFailed(); }

    const std::string& Bytes() const { return bytes_; }
    size_t room = std::numeric_limits<size_t>::max();
    size_t failAfter = std::numeric_limits<size_t>::max();
    std::string* copy = nullptr; // also gets every byte taken, when set

private:
    std::string bytes_;
};
