#include "Follow/stream_publisher.h"

#include <algorithm>
#include <string>

namespace {

template <class Keep>
void close_unless(std::vector<std::unique_ptr<StreamClient>>& clients, Keep keep)
{
    clients.erase(std::remove_if(clients.begin(), clients.end(),
                                 [&](const std::unique_ptr<StreamClient>& c) { return !keep(*c); }),
                  clients.end());
}

}  // namespace

bool StreamPublisher::take(const FrameReport& report)
{
    now_ = report.now;
    std::optional<Pose> command = last_ ? last_->command : std::nullopt;
    if (report.sent) command = in_degrees(report.sent->angles);
    last_ = Last{state_name(report.state), report.at_capture, command};
    take_new_clients();
    const nlohmann::ordered_json frame = frame_json(report);
    close_unless(clients_, [&](StreamClient& c) {
        return c.send(with_dropped(frame, c.dropped()), now_) && !c.far_behind(now_);
    });
    return true;
}

void StreamPublisher::take_new_clients()
{
    for (int fd; (fd = socket_.accept_client()) >= 0;) {
        if (clients_.size() < kMaxClients) {
            clients_.push_back(std::make_unique<StreamClient>(fd));
            continue;
        }
        send_once(fd, answer_line("too many clients (" + std::to_string(kMaxClients) + ")"));
    }
}

void StreamPublisher::poll(CommandTaker& taker)
{
    take_new_clients();
    close_unless(clients_, [&](StreamClient& c) {
        std::vector<LineReader::Line> lines;
        const bool there = c.read_lines(lines);
        for (const LineReader::Line& line : lines) answer(c, line, taker);
        return there;
    });
}

void StreamPublisher::answer(StreamClient& client, const LineReader::Line& line,
                             CommandTaker& taker)
{
    if (line.too_long) {
        client.send(
            answer_line("line too long (over " + std::to_string(kMaxCommandLine) + " bytes)"),
            now_);
        return;
    }
    const std::variant<Command, BadCommand> parsed = parse_command(line.text);
    if (const BadCommand* bad = std::get_if<BadCommand>(&parsed)) {
        client.send(answer_line(bad->error), now_);
        return;
    }
    const Command& command = std::get<Command>(parsed);
    if (std::holds_alternative<StatusCommand>(command)) {
        client.send(answer_line(std::nullopt, status()), now_);
        return;
    }
    client.send(answer_line(taker.obey(command)), now_);
}

nlohmann::ordered_json StreamPublisher::status() const
{
    nlohmann::ordered_json j;
    j["state"] = last_ ? nlohmann::ordered_json(last_->state) : nlohmann::ordered_json(nullptr);
    j["pose"] = last_ ? nlohmann::ordered_json{{"pan", last_->pose.pan}, {"tilt", last_->pose.tilt}}
                      : nlohmann::ordered_json(nullptr);
    j["command"] = last_ && last_->command ? nlohmann::ordered_json{{"pan", last_->command->pan},
                                                                    {"tilt", last_->command->tilt}}
                                           : nlohmann::ordered_json(nullptr);
    j["clients"] = clients_.size();
    return j;
}
