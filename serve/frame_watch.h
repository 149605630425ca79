// Watches what a web reader sends, frame by frame from the headers alone,
// for the frames that cost the room work and carry nothing: pings, pongs
// and empty data frames (a message of empty fragments never ends, so the
// WebSocket layer itself never hands it over). Too many of them in a short
// time end the link.
#pragma once

#include <array>
#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <chrono>
#include <cstdint>
#include <string_view>
#include <utility>

class TFrameWatch {
public:
    using TClock = std::chrono::steady_clock;
    // A browser sends none of these but the pongs to the room's own pings.
    static constexpr int MaxEmptyFrames = 32;
    static constexpr std::chrono::seconds Window{10};

    bool Over = false;  // the reader went beyond the limit

    // Takes the reader's next bytes as they came off the link; false once
    // more than MaxEmptyFrames came within one Window.
    bool Feed(std::string_view bytes, TClock::time_point now);

private:
    std::array<unsigned char, 14> Header{};
    std::size_t HeaderHave = 0;
    std::uint64_t PayloadLeft = 0;
    int Count = 0;
    TClock::time_point WindowStart{};

    std::size_t HeaderSize() const;
    std::uint64_t PayloadSize() const;
    void Frame(TClock::time_point now);
};

// A stream that passes everything through to the one below and shows what
// it reads to a TFrameWatch; past the limit a read fails as if the link
// had been cut.
template <class TNext>
class TWatchedStream {
public:
    using executor_type = typename TNext::executor_type;

    TNext Next;
    TFrameWatch Watch;

    explicit TWatchedStream(TNext next) : Next(std::move(next)) {}

    executor_type get_executor() noexcept { return Next.get_executor(); }
    TNext& next_layer() noexcept { return Next; }
    const TNext& next_layer() const noexcept { return Next; }

    template <class TBuffers, class THandler>
    void async_read_some(const TBuffers& buffers, THandler&& handler) {
        Next.async_read_some(buffers, [this, buffers, handler = std::forward<THandler>(handler)](
                                          boost::system::error_code ec, std::size_t n) mutable {
            if (!ec && !Show(buffers, n)) ec = boost::asio::error::connection_aborted;
            handler(ec, n);
        });
    }

    template <class TBuffers, class THandler>
    void async_write_some(const TBuffers& buffers, THandler&& handler) {
        Next.async_write_some(buffers, std::forward<THandler>(handler));
    }

private:
    template <class TBuffers>
    bool Show(const TBuffers& buffers, std::size_t n) {
        const auto now = TFrameWatch::TClock::now();
        bool ok = true;
        for (auto it = boost::asio::buffer_sequence_begin(buffers);
             n > 0 && it != boost::asio::buffer_sequence_end(buffers); ++it) {
            const boost::asio::const_buffer b(*it);
            const std::size_t take = std::min(b.size(), n);
            ok = Watch.Feed(std::string_view(static_cast<const char*>(b.data()), take), now);
            n -= take;
        }
        return ok;
    }
};

// The WebSocket's closing goes to the stream below.
template <class TNext>
void teardown(boost::beast::role_type role, TWatchedStream<TNext>& stream, boost::system::error_code& ec) {
    using boost::beast::websocket::teardown;
    teardown(role, stream.Next, ec);
}

template <class TNext, class THandler>
void async_teardown(boost::beast::role_type role, TWatchedStream<TNext>& stream, THandler&& handler) {
    using boost::beast::websocket::async_teardown;
    async_teardown(role, stream.Next, std::forward<THandler>(handler));
}
