#pragma once
// Answers the program's message boxes as a user does, with the keyboard, the
// mouse or the box's close button, in order, and records the texts shown. A
// box beyond the list is closed with Escape and recorded too.
#include <string>
#include <vector>

class QTimer;

enum class TBoxInput { Escape, CloseBox, Yes, No, Cancel };

class TBoxKeys {
public:
    explicit TBoxKeys(std::vector<TBoxInput> inputs);
    ~TBoxKeys();
    TBoxKeys(const TBoxKeys &) = delete;
    TBoxKeys &operator=(const TBoxKeys &) = delete;
    const std::vector<std::string> &Shown() const { return shown_; }

private:
    std::vector<TBoxInput> inputs_;
    std::vector<std::string> shown_;
    QTimer *timer_;
};
