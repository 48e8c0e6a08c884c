#include "Common/read_ahead.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace {

using Clock = FrameSource::Clock;

// One read of the source, as it came out.
struct Read {
    bool ok = false;
    bool gone = false;  // the failed read's source went away
    cv::Mat frame;
    Clock::time_point captured_at;
    std::exception_ptr error;
};

class ReadAhead : public FrameSource {
public:
    explicit ReadAhead(std::unique_ptr<FrameSource> source)
        : source_(std::move(source)), reader_([this] { keep_one_ahead(); })
    {
    }

    ~ReadAhead() override
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        reader_.join();
    }

    bool grab() override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return ahead_ready_; });
        current_ = std::move(ahead_);
        ahead_ = Read();
        ahead_ready_ = false;
        lock.unlock();
        changed_.notify_all();  // the reader may start on the next one
        if (current_.error) std::rethrow_exception(current_.error);
        return current_.ok;
    }

    bool retrieve(cv::Mat& frame) override
    {
        if (!current_.ok) return false;
        // The frame is the loop's from here: the reader decodes into a new one.
        frame = current_.frame;
        current_.frame.release();
        return true;
    }

    Clock::time_point captured_at() const override { return current_.captured_at; }
    bool gone() const override { return current_.gone; }

private:
    void keep_one_ahead()
    {
        for (;;) {
            Read next;
            try {
                next.ok = source_->read(next.frame);
                next.gone = !next.ok && source_->gone();
                next.captured_at = source_->captured_at();
            } catch (...) {
                next.ok = false;
                next.error = std::current_exception();
            }
            std::unique_lock<std::mutex> lock(mutex_);
            ahead_ = std::move(next);
            ahead_ready_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return stopping_ || !ahead_ready_; });
            if (stopping_) return;
        }
    }

    std::unique_ptr<FrameSource> source_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Read ahead_;                // guarded by mutex_
    bool ahead_ready_ = false;  // guarded by mutex_
    bool stopping_ = false;     // guarded by mutex_
    Read current_;              // the loop's own
    std::thread reader_;        // last: it starts on the members above
};

}  // namespace

std::unique_ptr<FrameSource> read_ahead(std::unique_ptr<FrameSource> source)
{
    return std::make_unique<ReadAhead>(std::move(source));
}
