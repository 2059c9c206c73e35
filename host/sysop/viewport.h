// Which part of the PC's screen a terminal smaller than it shows.
//
// The screen's last two rows, the door's status line, stay on the
// terminal's bottom rows; the rows above them show the part of the rest
// that holds the cursor, and move only when the cursor leaves it. Columns
// follow the cursor the same way. On a terminal as large as the screen,
// every cell is where it is on the screen.
#pragma once

namespace host {

class Viewport {
public:
    static constexpr int status_rows = 2;

    // Fits a screen of `rows` x `cols` to a terminal of `term_rows` x
    // `term_cols`, keeping the shown part where it still fits. True when
    // the shown part changed.
    bool fit(int rows, int cols, int term_rows, int term_cols);
    // Moves the shown part so that the cursor at (row, col) is in it; a
    // cursor on the status rows moves nothing. True when it moved.
    bool follow(int row, int col);

    // How many terminal rows and columns show the screen.
    int shown_rows() const { return body_rows_ + pinned_rows_; }
    int shown_cols() const { return shown_cols_; }
    // The screen row shown on terminal row `t`, and the first screen column.
    int screen_row(int t) const;
    int left() const { return left_; }
    // Where the screen's cell (row, col) is on the terminal; false when it
    // is not shown.
    bool on_terminal(int row, int col, int& t_row, int& t_col) const;

private:
    int body_end() const { return rows_ - status_; }  // first status row

    int rows_ = 0, cols_ = 0;  // the screen
    int status_ = 0;           // status rows the screen has
    int body_rows_ = 0;        // terminal rows showing rows above the status line
    int pinned_rows_ = 0;      // terminal rows showing status rows
    int shown_cols_ = 0;
    int top_ = 0, left_ = 0;   // the screen cell on the terminal's top left
};

}  // namespace host
