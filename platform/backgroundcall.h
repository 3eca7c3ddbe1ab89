// SPDX-License-Identifier: GPL-3.0-or-later
// Work on a helper thread whose answers come back on the owner's event loop: dropped once the
// call is cancelled or the owner is gone, and the work can see that it is no longer wanted.
#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

class BackgroundCall {
    struct State {
        std::mutex lock;
        QObject* owner = nullptr;
        std::atomic<unsigned> generation { 0 };
    };

public:
    // What becomes of work still running when the call is destroyed: left to finish on its own
    // (it must not touch anything the owner owns), or waited for (work that uses something of
    // the owner's, and stops soon once cancelled() turns true).
    enum class AtEnd { Detach, Join };

    // What the work sees of its call.
    class Job {
    public:
        // The call was cancelled, started anew or destroyed since this work began.
        bool cancelled() const { return state_->generation.load() != generation_; }
        // Runs fn on the owner's thread, unless the call is cancelled before it gets there.
        void deliver(std::function<void()> fn) const;

    private:
        friend class BackgroundCall;
        Job(std::shared_ptr<State> state, unsigned generation)
            : state_(std::move(state))
            , generation_(generation)
        {
        }
        std::shared_ptr<State> state_;
        unsigned generation_;
    };

    explicit BackgroundCall(QObject* owner, AtEnd atEnd = AtEnd::Detach);
    ~BackgroundCall();
    BackgroundCall(const BackgroundCall&) = delete;
    BackgroundCall& operator=(const BackgroundCall&) = delete;

    // Runs work on a new thread; several may run at once until the next cancel().
    void start(std::function<void(const Job&)> work);

    // Runs work on a new thread and hands its result to deliver on the owner's thread.
    template <class Work, class Deliver> void run(Work work, Deliver deliver)
    {
        start([work = std::move(work), deliver = std::move(deliver)](const Job& job) {
            auto result = work(job);
            job.deliver([deliver, result = std::move(result)] { deliver(result); });
        });
    }

    // Drops every answer not yet delivered; running work sees cancelled().
    void cancel() { ++state_->generation; }

private:
    struct Running {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    std::shared_ptr<State> state_;
    AtEnd atEnd_;
    std::vector<Running> running_; // AtEnd::Join only
};

} // namespace platform
