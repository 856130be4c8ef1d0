#pragma once
// What a load asks for: targeting keywords and network extras (none are needed to get an ad).

#include <map>
#include <string>
#include <vector>

namespace sdk::primaryads {

/// A value; the stand-in accepts every request and reads none of it.
struct AdRequest {
    std::vector<std::string> Keywords;         ///< targeting keywords, in the order added
    std::map<std::string, std::string> Extras; ///< network extras by key

    /// Builds requests step by step; Build() with nothing added gives an empty request.
    class Builder;
};

class AdRequest::Builder {
public:
    /// Adds a targeting keyword.
    Builder& AddKeyword(std::string keyword) {
        request.Keywords.push_back(std::move(keyword));
        return *this;
    }
    /// Sets a network extra (a later one under the same key replaces it).
    Builder& AddExtra(std::string key, std::string value) {
        request.Extras[std::move(key)] = std::move(value);
        return *this;
    }
    /// A copy of the request built so far.
    AdRequest Build() const { return request; }

private:
    AdRequest request;
};

} // namespace sdk::primaryads
