// The part of the PC's screen that a small terminal shows.
#include "host/sysop/viewport.h"

#include <algorithm>

namespace host {

namespace {

// The first of `shown` places that keeps `at` in view, moving `first` as
// little as it can.
int keep_in_view(int first, int shown, int at) {
    if (at < first)
        return at;
    if (at >= first + shown)
        return at - shown + 1;
    return first;
}

}  // namespace

bool Viewport::fit(int rows, int cols, int term_rows, int term_cols) {
    const Viewport before = *this;
    rows_ = std::max(rows, 0);
    cols_ = std::max(cols, 0);
    term_rows = std::max(term_rows, 0);
    status_ = std::min(status_rows, rows_);
    // The cursor's row comes first, then the status rows, then more rows
    // around the cursor.
    int body_all = rows_ - status_;
    body_rows_ = std::min(body_all, term_rows > 0 ? std::max(1, term_rows - status_) : 0);
    pinned_rows_ = std::min(status_, term_rows - body_rows_);
    shown_cols_ = std::clamp(term_cols, 0, cols_);
    top_ = std::clamp(top_, 0, body_all - body_rows_);
    left_ = std::clamp(left_, 0, cols_ - shown_cols_);
    return top_ != before.top_ || left_ != before.left_ || body_rows_ != before.body_rows_ ||
           pinned_rows_ != before.pinned_rows_ || shown_cols_ != before.shown_cols_ ||
           rows_ != before.rows_ || cols_ != before.cols_;
}

bool Viewport::follow(int row, int col) {
    if (row < 0 || row >= body_end() || col < 0 || col >= cols_)
        return false;
    int top = body_rows_ > 0 ? keep_in_view(top_, body_rows_, row) : top_;
    int left = shown_cols_ > 0 ? keep_in_view(left_, shown_cols_, col) : left_;
    bool moved = top != top_ || left != left_;
    top_ = top;
    left_ = left;
    return moved;
}

int Viewport::screen_row(int t) const {
    return t < body_rows_ ? top_ + t : body_end() + (t - body_rows_);
}

bool Viewport::on_terminal(int row, int col, int& t_row, int& t_col) const {
    if (row < 0 || row >= rows_)
        return false;
    t_row = row < body_end() ? row - top_ : body_rows_ + (row - body_end());
    t_col = col - left_;
    bool row_shown = row < body_end() ? t_row >= 0 && t_row < body_rows_ : t_row < shown_rows();
    return row_shown && t_col >= 0 && t_col < shown_cols_;
}

}  // namespace host
