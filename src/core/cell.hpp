#pragma once
// A single-thread shared cell: a counted handle (plain, non-atomic count) to
// one value guarded by a borrow flag. Used for the cursor, the backtest and
// its order book, whose holders are all bound to one thread.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "core/fault.hpp"

namespace vuzad {

template <class T>
class Cell {
    struct Box {
        std::size_t count;
        std::int64_t borrow;  // 0 free, n shared, -1 exclusive
        T value;
    };

public:
    template <class... A>
    static Cell make(A&&... args) {
        return Cell(new Box{1, 0, T(std::forward<A>(args)...)});
    }
    Cell(const Cell& o) noexcept : box_(o.box_) { ++box_->count; }
    Cell(Cell&& o) noexcept : box_(std::exchange(o.box_, nullptr)) {}
    Cell& operator=(Cell o) noexcept {
        std::swap(box_, o.box_);
        return *this;
    }
    ~Cell() {
        if (box_ && --box_->count == 0) delete box_;
    }

    bool same(const Cell& o) const noexcept { return box_ == o.box_; }

    class Read {
    public:
        explicit Read(Box* b) : b_(b) {
            if (b_->borrow < 0) fault("already mutably borrowed");
            ++b_->borrow;
        }
        Read(const Read&) = delete;
        Read& operator=(const Read&) = delete;
        ~Read() { --b_->borrow; }
        const T& operator*() const noexcept { return b_->value; }
        const T* operator->() const noexcept { return &b_->value; }

    private:
        Box* b_;
    };

    class Write {
    public:
        explicit Write(Box* b) : b_(b) {
            if (b_->borrow != 0) fault("already borrowed");
            b_->borrow = -1;
        }
        Write(const Write&) = delete;
        Write& operator=(const Write&) = delete;
        ~Write() { b_->borrow = 0; }
        T& operator*() const noexcept { return b_->value; }
        T* operator->() const noexcept { return &b_->value; }

    private:
        Box* b_;
    };

    // Borrows last for one native operation; a conflict is an internal fault.
    Read read() const { return Read(box_); }
    Write write() const { return Write(box_); }

private:
    explicit Cell(Box* b) noexcept : box_(b) {}
    Box* box_;
};

}  // namespace vuzad
