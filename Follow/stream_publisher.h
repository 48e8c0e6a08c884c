// --publish: each frame's line to every client of the socket, and the
// clients' commands to the loop, all without waiting on any client. At
// most kMaxClients; one more is told so and closed.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Follow/command_source.h"
#include "Follow/frame_sink.h"
#include "Follow/publish_socket.h"
#include "Follow/stream_client.h"
#include "Follow/stream_line.h"

class StreamPublisher : public FrameSink, public CommandSource {
public:
    static constexpr std::size_t kMaxClients = 16;

    explicit StreamPublisher(const PublishSocket& socket) : socket_(socket) {}

    bool take(const FrameReport& report) override;
    void poll(CommandTaker& taker) override;

private:
    void take_new_clients();
    void answer(StreamClient& client, const LineReader::Line& line, CommandTaker& taker);
    nlohmann::ordered_json status() const;

    const PublishSocket& socket_;
    std::vector<std::unique_ptr<StreamClient>> clients_;
    double now_ = 0;  // the last frame's, on the loop's clock
    struct Last {
        const char* state;
        Pose pose;
        std::optional<Pose> command;  // degrees
    };
    std::optional<Last> last_;
};
