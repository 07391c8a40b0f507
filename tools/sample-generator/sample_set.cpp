#include "sample_set.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <string_view>

#include "calendar.h"
#include "legacy/event_records.h"
#include "legacy/vehicle_record.h"
#include "random.h"
#include "vocabulary.h"

namespace wl::sample {
namespace {

using legacy::ImageBuffer;
using legacy::MaintenanceBuffer;
using legacy::PartBuffer;
using legacy::VehicleBuffer;

const Day kLastDay = Day::FromCivil(1999, 12, 31);

template <typename Buffer>
std::string ImageOf(const Buffer& buffer) {
  const auto image = buffer.Image();
  return std::string(image.data(), image.size());
}

std::string Cut(std::string_view text, std::size_t width) {
  text = text.substr(0, std::min(width, text.size()));
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  return std::string(text);
}

std::string AsciiUpper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string Money(int dollars, int cents) {
  return fmt::format("{}.{:02}", dollars, cents);
}

// One event of a vehicle as the parts and pictures repeat it.
struct EventLink {
  std::string key;
  std::string date;
  std::string number;
};

class Generator {
 public:
  Generator(const SampleOptions& options, SampleSet& set)
      : options_(options), set_(set), random_(options.seed) {}

  void Run() {
    for (int i = 0; i < options_.vehicles; ++i)
      Vehicle(i);
  }

 private:
  bool Edge() const { return options_.edgeCases; }

  // A date text that is, in edge mode and by chance, blank or not a date at all.
  std::string DateText(Day day, double oddChance) {
    if (Edge() && random_.Chance(oddChance)) {
      static constexpr std::string_view kOdd[] = {"", "13/45/1998", "02/30/1998", "00/00/0000",
                                                  "N/A"};
      return std::string(random_.Pick(kOdd));
    }
    return day.Text();
  }

  // A number text that is, in edge mode and by chance, written with a thousands comma or a
  // currency sign as people typed them.
  std::string MoneyText(int dollars, int cents, double oddChance) {
    if (Edge() && random_.Chance(oddChance)) {
      if (dollars >= 1000 && random_.Chance(0.5))
        return fmt::format("{},{:03}.{:02}", dollars / 1000, dollars % 1000, cents);
      return fmt::format("${}.{:02}", dollars, cents);
    }
    return Money(dollars, cents);
  }

  std::string Person() {
    return fmt::format("{} {}", random_.Pick(words::kFirstNames), random_.Pick(words::kLastNames));
  }

  std::string Phone() {
    return fmt::format("({}) {}-{:04}", random_.Between(201, 989), random_.Between(200, 999),
                       random_.Between(0, 9999));
  }

  void Vehicle(int index) {
    const bool accented = Edge() && index % 10 == 3;
    const auto& mm =
        accented ? random_.Pick(words::kAccentedVehicles) : random_.Pick(words::kVehicles);
    const int year = random_.Between(1984, 1998);
    const std::string suffix = fmt::format(" #{:05}", index + 1);
    // Two blanks at least stay free at the end of the 24 characters, so that an old key
    // padded with NULs instead of blanks differs from it in the padding alone.
    const std::string key =
        Cut(fmt::format("{} {}", mm.make, mm.model), 22 - suffix.size()) + suffix;

    const Day bought = Day::FromCivil(std::min(year + random_.Between(0, 3), 1998),
                                      random_.Between(1, 12), random_.Between(1, 28));
    const bool boughtNew = random_.Chance(0.4);
    int odometer = boughtNew ? random_.Between(5, 120) : random_.Between(15000, 95000);

    VehicleBuffer v;
    v.LayOut({});  // all blanks
    v.SetField(0, fmt::format("{}", year));
    v.SetField(1, mm.make);
    v.SetField(2, mm.model);
    v.SetField(3, key);
    v.SetField(
        4, fmt::format("{}{}{} {:03}", static_cast<char>('A' + random_.Between(0, 25)),
                       static_cast<char>('A' + random_.Between(0, 25)),
                       static_cast<char>('A' + random_.Between(0, 25)), random_.Between(0, 999)));
    v.SetField(5, random_.Pick(words::kColors));
    v.SetField(6, mm.model == std::string_view("FLHT Electra Glide")
                      ? "Motorcycle"
                      : random_.Pick(words::kBodies));
    v.SetField(7, mm.engine);
    v.SetField(8, MoneyText(random_.Between(1500, 32000), 0, 0.1));
    v.SetField(9, DateText(bought, 0.1));
    v.SetField(10, fmt::format("{}", odometer));
    v.SetField(11, random_.Pick(words::kDealers));
    v.SetField(12, fmt::format("{} {}", random_.Between(10, 9999), random_.Pick(words::kStreets)));
    v.SetField(13, random_.Pick(words::kCities));
    v.SetField(14, fmt::format("STK {:05}", random_.Between(0, 99999)));
    v.SetField(17, random_.Pick(words::kTires));
    v.SetField(18, random_.Pick(words::kTireBrands));
    v.SetField(19, random_.Pick(words::kOils));
    v.SetField(20, fmt::format("{} PH{}", random_.Pick(words::kBrands), random_.Between(2, 9999)));
    v.SetField(21, random_.Pick(words::kInsurers));
    v.SetField(22, fmt::format("{:03}-{:02}-{:04}", random_.Between(100, 999),
                               random_.Between(10, 99), random_.Between(0, 9999)));
    v.SetField(23, fmt::format("{}", mm.cylinders));
    v.SetField(24, random_.Pick(words::kTransmissions));
    v.SetField(25, random_.Pick(words::kDrives));
    v.SetField(26, fmt::format("{}", mm.cylinders == 2 ? 0 : random_.Between(2, 5)));
    v.SetField(27, fmt::format("{}", random_.Between(11, 35)));
    v.SetField(28, random_.Pick(words::kFuels));
    v.SetField(29, fmt::format("Exp {:02}/{}", random_.Between(1, 12), 1999));
    v.SetField(30, boughtNew ? "First National Bank" : "");
    v.SetField(31, boughtNew ? fmt::format("Loan {:08}", random_.Between(0, 99999999)) : "");
    v.SetField(32, Person());
    v.SetField(33, boughtNew ? MoneyText(random_.Between(4000, 25000), 0, 0.1) : "");
    v.SetField(34, fmt::format("Title {:07}", random_.Between(0, 9999999)));
    v.SetField(35, fmt::format("K{:04}", random_.Between(0, 9999)));
    v.SetField(36, fmt::format("RC {:04}", random_.Between(0, 9999)));
    v.SetField(37, fmt::format("Paint code {}{}", random_.Between(1, 9),
                               static_cast<char>('A' + random_.Between(0, 25))));
    v.SetField(38, boughtNew ? "Factory warranty" : "None");
    v.SetField(39, boughtNew ? "36" : "0");
    v.SetField(40, boughtNew ? "36000" : "0");
    v.SetField(41, Person());
    v.SetField(42, Phone());
    v.SetField(43, fmt::format("{}", random_.Between(12, 34)));
    v.SetField(44, fmt::format("{}", random_.Between(16, 42)));
    v.SetField(45, fmt::format("{}.{}", random_.Between(4, 6), random_.Between(0, 9)));
    v.SetField(46, random_.Chance(0.5) ? "Full-size spare" : "Compact spare");
    v.SetField(47,
               DateText(Day::FromCivil(1999, random_.Between(1, 12), random_.Between(1, 28)), 0.1));
    v.SetField(48, fmt::format("Emissions station {:03}", random_.Between(1, 250)));
    // Some dates were kept with the time of day they were entered.
    Day insured = Day::FromCivil(1999, random_.Between(1, 12), random_.Between(1, 28));
    v.SetField(49, random_.Chance(0.2) ? fmt::format("{} {:02}:{:02}", insured.Text(),
                                                     random_.Between(7, 18), random_.Between(0, 59))
                                       : DateText(insured, 0.1));
    v.SetField(50, Phone());
    v.SetField(51, fmt::format("Seller: {}", Person()));
    v.SetField(52, fmt::format("{} {}", random_.Between(10, 9999), random_.Pick(words::kStreets)));
    v.SetField(53, random_.Pick(words::kCities));
    v.SetField(54, "");
    v.SetField(55, fmt::format("KEY-{:05}", random_.Between(0, 99999)));
    v.SetField(56, MoneyText(random_.Between(40, 900), random_.Between(0, 99), 0.1));
    v.SetField(57,
               DateText(Day::FromCivil(2000, random_.Between(1, 12), random_.Between(1, 28)), 0.1));
    v.SetField(70, fmt::format("Bought {} from {}.", boughtNew ? "new" : "used",
                               random_.Pick(words::kDealers)));
    v.SetField(71, random_.Pick(words::kNotes));
    v.SetField(72, random_.Chance(0.3) ? std::string(random_.Pick(words::kNotes)) : "");

    const int events = random_.Between(25, 75);
    // Day and odometer of the latest event go into the vehicle's own fields.
    Day day = bought;
    const int gap = std::max(7, (kLastDay.number - bought.number) / events);
    std::vector<EventLink> links;
    links.reserve(static_cast<std::size_t>(events));
    std::string previousDate;
    for (int e = 0; e < events; ++e) {
      const bool sameDay = Edge() && e > 0 && (random_.Chance(0.03) || (index == 1 && e == 4));
      if (!sameDay) day.number += random_.Between(1, 2 * gap);
      odometer += (sameDay ? 0 : random_.Between(100, 60 * gap));
      links.push_back(Event(key, day, sameDay ? &previousDate : nullptr, odometer, index, e));
      previousDate = links.back().date;
    }
    v.SetField(15, day.Text());
    v.SetField(16, fmt::format("{}", odometer));

    set_.vehicles.push_back(ImageOf(v));
    if (Edge() && index % 25 == 5) set_.vehicles.push_back(ImageOf(v));  // the same vehicle twice
    if (Edge() && index % 25 == 7) CaseTwin(v, key);
    if (Edge() && index % 25 == 9) Orphans(links.front());
  }

  // Writes one maintenance event with its parts and pictures; answers its linking fields.
  EventLink Event(const std::string& key, Day day, const std::string* sameDate, int odometer,
                  int vehicle, int e) {
    const auto& service = random_.Pick(words::kServices);
    EventLink link{key, sameDate ? *sameDate : DateText(day, 0.03),
                   fmt::format("INV-{:06}", ++eventSerial_)};
    if (Edge() && (random_.Chance(0.03) || (vehicle == 1 && e == 1))) link.number.clear();
    if (Edge() && vehicle == 1 && e == 2) link.date = "13/45/1998";
    if (Edge() && vehicle == 1 && e == 3) link.date.clear();

    MaintenanceBuffer m;
    m.LayOut({});
    m.SetField(0, link.key);
    m.SetField(1, link.date);
    m.SetField(2, fmt::format("{:02}:{:02} {}", random_.Between(1, 12), random_.Between(0, 59),
                              random_.Chance(0.5) ? "AM" : "PM"));
    m.SetField(3, service.description);
    const bool accentedShop = Edge() && random_.Chance(0.05);
    m.SetField(4, accentedShop ? random_.Pick(words::kAccentedShops) : random_.Pick(words::kShops));
    m.SetField(5, link.number);
    m.SetField(6, fmt::format("{}", odometer));
    const bool forcedOdd = Edge() && vehicle == 1 && e == 5;
    m.SetField(7, forcedOdd ? "$1,250"
                            : MoneyText(random_.Between(service.minCost, service.maxCost),
                                        random_.Between(0, 99), 0.05));
    std::string note(random_.Pick(words::kNotes));
    if (accentedShop) note += " Re\xE7u merci, \xE0 bient\xF4t.";  // Reçu merci, à bientôt.
    m.SetField(8, note);
    set_.maintenance.push_back(ImageOf(m));

    Parts(link, service);
    Pictures(link);
    return link;
  }

  void Parts(const EventLink& link, const words::Service& service) {
    const int count = random_.Between(0, 6);
    for (int p = 0; p < count; ++p) {
      // The service's own parts first, then shop supplies; the line number keeps the part
      // numbers of one event apart.
      std::string_view description = p < 4 ? service.parts[p] : std::string_view();
      if (description.empty()) description = "Shop supplies";
      PartBuffer part;
      part.LayOut({});
      part.SetField(0, link.key);
      part.SetField(1, link.date);
      part.SetField(2, fmt::format("LINE {:02}", p + 1));
      part.SetField(3, fmt::format("{}", random_.Between(1, 5)));
      part.SetField(4, description);
      part.SetField(5, fmt::format("{}-{:05}-{}", random_.Pick(words::kBrands),
                                   random_.Between(0, 99999), p + 1));
      part.SetField(6, MoneyText(random_.Between(1, 120), random_.Between(0, 99), 0.05));
      part.SetField(7, random_.Pick(words::kVendors));
      set_.parts.push_back(ImageOf(part));
    }
  }

  void Pictures(const EventLink& link) {
    const int roll = random_.Between(0, 9);
    const int count = roll < 6 ? 0 : roll < 9 ? 1 : 2;
    for (int p = 0; p < count; ++p) {
      ImageBuffer image;
      image.LayOut({});
      image.SetField(0, link.key);
      image.SetField(1, link.date);
      image.SetField(2, link.number);
      image.SetField(3, fmt::format("P{:07}.JPG", ++pictureSerial_));
      image.SetField(4, random_.Pick(words::kCaptions));
      set_.images.push_back(ImageOf(image));
    }
  }

  // A second vehicle whose key differs from `key` only in letter case, with a few events of
  // its own: the old program kept them apart, a case-blind key in the new database may not.
  void CaseTwin(VehicleBuffer v, const std::string& key) {
    const std::string twinKey = AsciiUpper(key);
    if (twinKey == key) return;
    v.SetField(3, twinKey);
    set_.vehicles.push_back(ImageOf(v));
    Day day = Day::FromCivil(1997, 6, 2);
    for (int e = 0; e < 3; ++e) {
      day.number += 30;
      Event(twinKey, day, nullptr, 40000 + e * 1000, -1, e);
    }
  }

  // Maintenance records (with a part each) whose key looks like an existing vehicle's but is
  // not equal to it: a leading blank, other letter case, NUL padding instead of blanks. The
  // conversion compares keys over their full width, so none of them is ever converted.
  void Orphans(const EventLink& of) {
    std::string padded = of.key;
    padded.resize(24, '\0');
    const std::string keys[] = {
        fmt::format(" {}", of.key),
        AsciiUpper(of.key) == of.key ? fmt::format("x{}", of.key) : AsciiUpper(of.key), padded};
    for (const auto& orphanKey : keys) {
      MaintenanceBuffer m;
      m.LayOut({});
      m.SetField(0, orphanKey);
      m.SetField(1, of.date);
      m.SetField(3, "Orphaned record");
      m.SetField(5, fmt::format("INV-{:06}", ++eventSerial_));
      set_.maintenance.push_back(ImageOf(m));
      PartBuffer part;
      part.LayOut({});
      part.SetField(0, orphanKey);
      part.SetField(1, of.date);
      part.SetField(4, "Orphaned part");
      set_.parts.push_back(ImageOf(part));
    }
  }

  const SampleOptions& options_;
  SampleSet& set_;
  Random random_;
  int eventSerial_ = 100000;
  int pictureSerial_ = 0;
};

btrieve::fixture::FileSpec SpecFor(std::uint16_t recordLength) {
  btrieve::fixture::FileSpec spec;
  spec.pageSize = 4096;
  spec.recordLength = recordLength;
  btrieve::fixture::KeySpec key;
  // VehicleKey: at offset 52 of a vehicle, at offset 0 of the other three records.
  key.segments.push_back({static_cast<std::uint16_t>(recordLength == 2069 ? 52 : 0), 24});
  key.duplicates = true;
  spec.keys.push_back(key);
  return spec;
}

}  // namespace

SampleSet GenerateSampleSet(const SampleOptions& options) {
  SampleSet set;
  const auto vehicles = static_cast<std::size_t>(std::max(options.vehicles, 0));
  set.vehicles.reserve(vehicles + vehicles / 10);
  set.maintenance.reserve(vehicles * 52);
  set.parts.reserve(vehicles * 155);
  set.images.reserve(vehicles * 27);
  Generator(options, set).Run();
  return set;
}

btrieve::fixture::FixtureStatus WriteSampleSet(const std::string& dir, const SampleSet& set) {
  struct File {
    const char* name;
    std::uint16_t length;
    const std::vector<std::string>* records;
  };
  const File files[] = {{"WL01.TBL", 2069, &set.vehicles},
                        {"WL02.TBL", 395, &set.maintenance},
                        {"WL03.TBL", 158, &set.parts},
                        {"WL04.TBL", 102, &set.images}};
  for (const File& f : files) {
    const std::string path = fmt::format("{}/{}", dir, f.name);
    auto status = btrieve::fixture::WriteFixture(path, SpecFor(f.length), *f.records);
    if (!status.ok)
      return btrieve::fixture::FixtureStatus::Error(fmt::format("{}: {}", path, status.message));
  }
  return btrieve::fixture::FixtureStatus::Ok();
}

}  // namespace wl::sample
