#include "kit/dictation/dictation_segment.h"

#include <utility>

namespace orbly {

DictationSegment::DictationSegment(QString text, bool isFinal, std::optional<double> start, std::optional<double> end,
                                   std::optional<double> confidence)
    : text(std::move(text)), isFinal(isFinal), start(start), end(end), confidence(confidence) {
    if (this->confidence) {
        if (*this->confidence <= 0) {
            this->confidence = 0.0;
        } else if (*this->confidence > 1) {
            this->confidence = 1.0;
        }
    }
}

}  // namespace orbly
