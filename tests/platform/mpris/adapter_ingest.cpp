// Reads now-playing helper lines on standard input as the app's provider does and prints
// how many the model rejected, and the title the record ends with.
#include "kit/media/adapter_stream.h"

#include <QString>

#include <iostream>
#include <string>

int main() {
    orbly::AdapterStream stream;
    std::string line;
    int lines = 0;
    while (std::getline(std::cin, line)) {
        stream.ingest(QString::fromStdString(line));
        ++lines;
    }
    std::cout << "lines " << lines << "\nrejected " << stream.rejectedLines << "\ntitle "
              << stream.payload.title.value_or(QString()).toStdString() << "\n";
    return 0;
}
