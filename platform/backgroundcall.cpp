// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/backgroundcall.h"

#include <QMetaObject>

namespace platform {

// Runs work on helper threads and posts its answers to the owner's event loop. Each job carries
// the generation number it started under; cancel() and the destructor raise the shared number, so
// older jobs see a mismatch and their answers are dropped. Jobs share ownership of the state, so
// it can outlive the call itself.
void BackgroundCall::Job::deliver(std::function<void()> fn) const
{
    const std::lock_guard<std::mutex> guard(state_->lock);
    if (!state_->owner || cancelled())
        return;
    // Checked again on the owner's thread: a cancel() may come before the event does.
    QMetaObject::invokeMethod(
        state_->owner,
        [state = state_, generation = generation_, fn = std::move(fn)] {
            if (state->generation.load() == generation)
                fn();
        },
        Qt::QueuedConnection);
}

BackgroundCall::BackgroundCall(QObject* owner, AtEnd atEnd)
    : state_(std::make_shared<State>())
    , atEnd_(atEnd)
{
    state_->owner = owner;
}

BackgroundCall::~BackgroundCall()
{
    {
        // deliver() holds the same lock while it posts, so the owner cannot vanish in the middle
        // of that. The lock is released before the joins, or a worker waiting for it in deliver()
        // would never end.
        const std::lock_guard<std::mutex> guard(state_->lock);
        state_->owner = nullptr;
        ++state_->generation;
    }
    for (Running& r : running_)
        r.thread.join();
}

void BackgroundCall::start(std::function<void(const Job&)> work)
{
    Job job(state_, state_->generation.load());
    if (atEnd_ == AtEnd::Detach) {
        std::thread([job = std::move(job), work = std::move(work)] { work(job); }).detach();
        return;
    }
    // Joins only threads that have reported their end, so starting new work does not wait for work
    // still running.
    std::erase_if(running_, [](Running& r) {
        if (!r.done->load())
            return false;
        r.thread.join();
        return true;
    });
    auto done = std::make_shared<std::atomic<bool>>(false);
    running_.push_back({ std::thread([job = std::move(job), work = std::move(work), done] {
                            work(job);
                            done->store(true);
                        }),
        done });
}

} // namespace platform
