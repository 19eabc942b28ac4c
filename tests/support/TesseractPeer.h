#pragma once
// The tesseract command line, the peer our text reading is checked against: the lines it reads
// in a PNG file, with their boxes in pixels and the mean confidence of their words (0...100),
// read with the same languages and without dictionaries, as the application reads.

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace pelmora::testing {

struct PeerLine {
    std::string text;  // the words joined by single spaces
    int left = 0, top = 0, width = 0, height = 0;
    double confidence = 0;
};

inline std::vector<PeerLine> tesseractLines(const std::filesystem::path& png,
                                            const std::string& languages = "eng+fra+jpn") {
    // One engine thread, as the application runs it; the answer is the same.
    const std::string command = "OMP_THREAD_LIMIT=1 tesseract '" + png.string() + "' - -l " +
                                languages +
                                " -c load_system_dawg=0 -c load_freq_dawg=0 tsv 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string output;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    pclose(pipe);

    // Rows: level page block paragraph line word left top width height confidence text.
    std::map<std::tuple<int, int, int, int>, PeerLine> lines;
    std::map<std::tuple<int, int, int, int>, std::pair<double, int>> confidences;
    std::vector<std::tuple<int, int, int, int>> order;
    std::istringstream rows(output);
    std::string row;
    std::getline(rows, row);
    while (std::getline(rows, row)) {
        std::istringstream cells(row);
        std::string cell;
        std::vector<std::string> values;
        while (std::getline(cells, cell, '\t')) values.push_back(cell);
        if (values.size() < 11) continue;
        const int level = std::stoi(values[0]);
        const auto key = std::make_tuple(std::stoi(values[1]), std::stoi(values[2]),
                                         std::stoi(values[3]), std::stoi(values[4]));
        if (level == 4) {
            PeerLine& line = lines[key];
            line.left = std::stoi(values[6]);
            line.top = std::stoi(values[7]);
            line.width = std::stoi(values[8]);
            line.height = std::stoi(values[9]);
            order.push_back(key);
        } else if (level == 5 && values.size() >= 12 && !values[11].empty()) {
            PeerLine& line = lines[key];
            if (!line.text.empty()) line.text += ' ';
            line.text += values[11];
            auto& [sum, count] = confidences[key];
            sum += std::stod(values[10]);
            ++count;
        }
    }
    std::vector<PeerLine> read;
    for (const auto& key : order) {
        PeerLine line = lines[key];
        if (line.text.empty()) continue;
        const auto& [sum, count] = confidences[key];
        line.confidence = count ? sum / count : 0;
        read.push_back(line);
    }
    return read;
}

}  // namespace pelmora::testing
