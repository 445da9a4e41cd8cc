#pragma once
// While it lives, files written by this process may grow to `bytes` at
// most: a longer write fails as on a full disk or in a writer killed midway.
#include <sys/resource.h>

class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes);
    ~TFileSizeLimit();
    TFileSizeLimit(const TFileSizeLimit &) = delete;
    TFileSizeLimit &operator=(const TFileSizeLimit &) = delete;
private:
    rlimit saved_{};
    void (*savedHandler_)(int) = nullptr;
};
