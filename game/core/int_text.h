// An int as the head-up texts show it (decimal, '-' when negative, then a unit such as "M"),
// written into the object itself: the texts are refreshed every frame, and a std::string
// built for each would be made and dropped again each time.
#pragma once

#include <charconv>
#include <cstddef>
#include <string_view>

namespace game {

class IntText {
public:
    static constexpr size_t kMaxUnit = 4;  // bytes of the unit kept; a longer one is cut there

    explicit IntText(int value, std::string_view unit = {}) {
        char* end = std::to_chars(buf_, buf_ + kDigits, value).ptr;  // any int fits in kDigits
        end += unit.substr(0, kMaxUnit).copy(end, kMaxUnit);
        size_ = static_cast<size_t>(end - buf_);
    }
    std::string_view view() const { return {buf_, size_}; }

private:
    static constexpr size_t kDigits = 11;  // "-2147483648"
    char buf_[kDigits + kMaxUnit];
    size_t size_;
};

}  // namespace game
