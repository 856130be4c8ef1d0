#pragma once
// What a load asks for: targeting keywords and network extras (none are needed to get an ad).

#include <map>
#include <string>
#include <vector>

namespace sdk::primaryads {

struct AdRequest {
    std::vector<std::string> Keywords;
    std::map<std::string, std::string> Extras;

    /// Builds requests step by step; Build() with nothing added gives an empty request.
    class Builder;
};

class AdRequest::Builder {
public:
    Builder& AddKeyword(std::string keyword) {
        request.Keywords.push_back(std::move(keyword));
        return *this;
    }
    Builder& AddExtra(std::string key, std::string value) {
        request.Extras[std::move(key)] = std::move(value);
        return *this;
    }
    AdRequest Build() const { return request; }

private:
    AdRequest request;
};

} // namespace sdk::primaryads
