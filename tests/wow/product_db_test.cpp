/*
 * Feeds hand-made protocol-buffer bytes to parse_product_db and checks which products come out.
 * Records nest as messages inside a file, and damage at one level must not cost what was already
 * read.
 */
#include "wow/product_db.h"

#include "support/support.h"
#include "wow/protobuf.h"

namespace qvn::wow::install {
namespace {

using namespace std::string_literals;
using test::field;
using test::product;
using Products = std::vector<Product>;

TEST(ProductDb, KeepsTheGamesRecordsThatNameAFolder) {
    // Fields 1, 2 and 3 as a varint (255), eight bytes and four bytes, which have to be skipped by
    // their own sizes. 'z' is not a hex digit, so it ends the escape before it.
    const std::string numbers = "\x08\xFF\x01\x11zzzzzzzz\x1Dzzzz";  // one of each numeric type
    // At 218 bytes its length takes two varint bytes, DA 01. The leading space has to survive in
    // the result.
    const std::string long_path = " D:/Spiele/Wörld " + std::string(200, 'x');
    const std::string bytes =
        numbers + product("agent", "C:/Agent") + product("WoW_beta", long_path) +
        field(2, field(2, "wow") + field(3, field(1, "C:/NotAProduct"))) + product("wow", " \t") +
        product("wow", "C:/\xFF") + field(1, field(2, "wow")) + product("wow", "C:/Last");

    EXPECT_EQ(parse_product_db(bytes), (Products{{"WoW_beta", long_path}, {"wow", "C:/Last"}}));
}

// The settings end in a field that claims 127 bytes and has none, and the record ends in wire type
// 7, which does not exist. Both keep what came before: "C:/Second" replaces "C:/First", and "wow"
// replaces "other".
TEST(ProductDb, LaterFieldsWinAndDamageEndsOnlyItsOwnMessage) {
    const std::string settings = field(1, "C:/First") + field(1, "C:/Second") + "\x0A\x7F";
    const std::string record = field(2, "other") + field(3, settings) + field(2, "wow") + "\x0F";

    EXPECT_EQ(parse_product_db(field(1, record) + product("wowt", "C:/Next")),
              (Products{{"wow", "C:/Second"}, {"wowt", "C:/Next"}}));
}

TEST(ProductDb, ADamagedFileYieldsTheRecordsBeforeTheDamage) {
    const std::string first = product("wow", "C:/First");
    const std::string second = product("wow", "C:/Second");
    // The intact record after each bad start must not be found, since its beginning can no longer
    // be known. The `s` suffix keeps the zero bytes, where a plain literal would end at the first.
    // Adding the length of 2^64 - 1 to a position would wrap round.
    std::vector<std::string> tails = {
        "\x0B" + second,                                     // an unknown wire type
        "\x00\x00"s + second,                                // field 0
        "\x08" + std::string(10, '\x80') + '\x01' + second,  // a varint of 11 bytes
        "\x0A" + std::string(9, '\xFF') + '\x01' + second,   // a length of 2^64 - 1
    };
    // Cuts the second record at each possible byte; size 0 is the undamaged file with one record.
    for (std::size_t size = 0; size < second.size(); ++size) {
        tails.push_back(second.substr(0, size));
    }
    for (const std::string& tail : tails) {
        EXPECT_EQ(parse_product_db(first + tail), (Products{{"wow", "C:/First"}}));
    }
}

}  // namespace
}  // namespace qvn::wow::install
