#include "sample_set.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string_view>
#include <vector>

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

// The old program's records end here; a car bought in 1998 still has four years of history.
const Day kLastDay = Day::FromCivil(2002, 6, 30);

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

// The vehicle fields, named by the column of `vehicle` that each one feeds.
namespace vehicle_field {
constexpr std::size_t kYear = 0;
constexpr std::size_t kMake = 1;
constexpr std::size_t kModel = 2;
constexpr std::size_t kKey = 3;
constexpr std::size_t kTrimLevel = 4;
constexpr std::size_t kEngineCode = 5;
constexpr std::size_t kPaintCode = 6;
constexpr std::size_t kKeyCode = 7;
constexpr std::size_t kOdometer = 8;
constexpr std::size_t kWarrantyStart = 9;
constexpr std::size_t kWarrantyMiles = 10;
constexpr std::size_t kWarrantyCompany = 11;
constexpr std::size_t kWarrantyTerms = 12;
constexpr std::size_t kWarrantyContact = 13;
constexpr std::size_t kStockNumber = 14;  // the conversion reads nothing of it
constexpr std::size_t kWarrantyEnd = 15;
constexpr std::size_t kPurchasePrice = 16;
constexpr std::size_t kPolicyNumber = 17;
constexpr std::size_t kInsurerName = 18;
constexpr std::size_t kInsurerPhone = 19;
constexpr std::size_t kInsurerAgent = 20;
constexpr std::size_t kBodyStyle = 21;
constexpr std::size_t kColour = 22;
constexpr std::size_t kCylinders = 23;
constexpr std::size_t kLicenseState = 24;
constexpr std::size_t kLicensePlate = 25;
constexpr std::size_t kEngineSize = 26;
constexpr std::size_t kDoors = 27;
constexpr std::size_t kTransmission = 28;
constexpr std::size_t kDriveType = 29;
constexpr std::size_t kDealerCity = 30;
constexpr std::size_t kDealerName = 31;
constexpr std::size_t kOwnerName = 32;
constexpr std::size_t kPurchaseOdometer = 33;
constexpr std::size_t kFuelType = 34;
constexpr std::size_t kFrontTireSize = 35;
constexpr std::size_t kRearTireSize = 36;
constexpr std::size_t kTireBrand = 37;
constexpr std::size_t kTireModel = 38;
constexpr std::size_t kFrontTirePressure = 39;
constexpr std::size_t kRearTirePressure = 40;
constexpr std::size_t kOilType = 41;
constexpr std::size_t kOilFilter = 42;
constexpr std::size_t kOilCapacity = 43;
constexpr std::size_t kOilIntervalMiles = 44;
constexpr std::size_t kOilIntervalMonths = 45;
constexpr std::size_t kSellerName = 46;
constexpr std::size_t kPurchaseDate = 47;
constexpr std::size_t kBuyerName = 48;
constexpr std::size_t kSaleDate = 49;
constexpr std::size_t kLenderName = 50;
constexpr std::size_t kLenderAddress1 = 51;
constexpr std::size_t kLenderAddress2 = 52;
constexpr std::size_t kLenderAddress3 = 53;
// Left blank: a fourth address line is rare, and the old program kept it empty.
[[maybe_unused]] constexpr std::size_t kLenderAddress4 = 54;
constexpr std::size_t kLenderPhone = 55;
constexpr std::size_t kLoanAmount = 56;
constexpr std::size_t kLoanDate = 57;
constexpr std::size_t kVehicleNotes = 70;
constexpr std::size_t kServiceNotes = 71;
constexpr std::size_t kHistoryNotes = 72;
}  // namespace vehicle_field

// The maintenance, part and image fields, named by the column each one feeds.
namespace maintenance_field {
constexpr std::size_t kKey = 0;
constexpr std::size_t kDate = 1;
constexpr std::size_t kTimeOfDay = 2;  // the conversion reads nothing of it
constexpr std::size_t kDescription = 3;
constexpr std::size_t kShop = 4;  // the conversion reads nothing of it
constexpr std::size_t kEventNumber = 5;
constexpr std::size_t kOdometer = 6;
constexpr std::size_t kCost = 7;  // both the parts cost and the total cost
constexpr std::size_t kNotes = 8;
}  // namespace maintenance_field

namespace part_field {
constexpr std::size_t kKey = 0;
constexpr std::size_t kDate = 1;
constexpr std::size_t kLine = 2;  // the conversion reads nothing of it
constexpr std::size_t kQuantity = 3;
constexpr std::size_t kDescription = 4;
constexpr std::size_t kPartNumber = 5;
constexpr std::size_t kUnitPrice = 6;
constexpr std::size_t kVendor = 7;
}  // namespace part_field

namespace image_field {
constexpr std::size_t kKey = 0;
constexpr std::size_t kDate = 1;
constexpr std::size_t kEventNumber = 2;
constexpr std::size_t kFileName = 3;
constexpr std::size_t kDescription = 4;
}  // namespace image_field

// Whole quarts a job pours in for a capacity written like "4.5".
int WholeQuarts(std::string_view capacity) {
  int quarts = 0;
  std::size_t i = 0;
  for (; i < capacity.size() && capacity[i] >= '0' && capacity[i] <= '9'; ++i)
    quarts = quarts * 10 + (capacity[i] - '0');
  const bool fraction =
      i < capacity.size() && capacity.find_first_not_of("0", i + 1) != std::string_view::npos;
  return quarts + (fraction ? 1 : 0);
}

// One event of a vehicle as the parts and pictures repeat it.
struct EventLink {
  std::string key;
  std::string date;
  std::string number;
};

// What the events of the vehicle being written need to know of it.
struct VehicleFacts {
  int modelNumber = 0;
  int cylinders = 0;
  int oilQuarts = 0;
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

  // A whole number (miles, whole dollars) that is, in edge mode and by chance, typed with a
  // thousands comma or a currency sign.
  std::string WholeText(int number, bool amount, double oddChance) {
    if (Edge() && random_.Chance(oddChance)) {
      if (number >= 1000 && (!amount || random_.Chance(0.5)))
        return fmt::format("{},{:03}", number / 1000, number % 1000);
      if (amount) return fmt::format("${}", number);
    }
    return fmt::format("{}", number);
  }

  std::string Person() {
    return fmt::format("{} {}", random_.Pick(words::kFirstNames), random_.Pick(words::kLastNames));
  }

  std::string Phone(int areaCode) {
    return fmt::format("({}) {}-{:04}", areaCode, random_.Between(200, 999),
                       random_.Between(0, 9999));
  }

  std::string Street() {
    return fmt::format("{} {}", random_.Between(10, 9999), random_.Pick(words::kStreets));
  }

  // The same part for the same model always has the same number, as in a parts catalogue.
  static std::string PartNumber(const words::Part& part, int modelNumber) {
    return fmt::format("{} {}{}", part.brand, part.lineCode, 2101 + modelNumber * 7);
  }

  void Vehicle(int index) {
    namespace vf = vehicle_field;
    const bool accented = Edge() && index % 10 == 3;
    const int modelNumber =
        accented ? 100 + random_.Between(0, static_cast<int>(std::size(words::kAccentedModels)) - 1)
                 : random_.Between(0, static_cast<int>(std::size(words::kModels)) - 1);
    const words::Model& mm =
        accented ? words::kAccentedModels[modelNumber - 100] : words::kModels[modelNumber];
    facts_ = {modelNumber, mm.cylinders, WholeQuarts(mm.oilCapacity)};
    const int year = random_.Between(mm.firstYear, mm.lastYear);
    const std::string suffix = fmt::format(" #{:05}", index + 1);
    // Two blanks at least stay free at the end of the 24 characters, so that an old key
    // padded with NULs instead of blanks differs from it in the padding alone.
    const std::string key =
        Cut(fmt::format("{} {}", mm.make, mm.model), 22 - suffix.size()) + suffix;

    const bool boughtNew = random_.Chance(0.4);
    const int boughtYear = boughtNew ? year : std::min(year + random_.Between(1, 6), 1998);
    const int boughtMonth = random_.Between(1, 12);
    const int boughtDay = random_.Between(1, 28);
    const Day bought = Day::FromCivil(boughtYear, boughtMonth, boughtDay);
    // Prices of the model's first year, rising 3% a model year; a used car loses 15% a year.
    int price =
        mm.priceNew * (100 + 3 * (year - mm.firstYear)) / 100 + random_.Between(-10, 25) * 100;
    for (int age = year; age < boughtYear; ++age)
      price = price * 85 / 100;
    price = std::max(500, price / 50 * 50);
    int odometer = boughtNew ? random_.Between(5, 120)
                             : (boughtYear - year + 1) * random_.Between(8000, 15000);
    const words::Town& town = random_.Pick(words::kTowns);
    const bool privateParty = !boughtNew && random_.Chance(0.25);
    const std::string dealer =
        boughtNew      ? fmt::format("{} {}", random_.Pick(words::kDealerPrefixes), mm.make)
        : privateParty ? std::string("Private party")
                       : std::string(random_.Pick(words::kUsedCarDealers));

    VehicleBuffer v;
    v.LayOut({});  // all blanks
    v.SetField(vf::kYear, fmt::format("{}", year));
    v.SetField(vf::kMake, mm.make);
    v.SetField(vf::kModel, mm.model);
    v.SetField(vf::kKey, key);
    v.SetField(vf::kTrimLevel, mm.trim);
    v.SetField(vf::kEngineCode, mm.engineCode);
    const words::Colour& colour = random_.Pick(words::kColours);
    v.SetField(vf::kPaintCode,
               fmt::format("{}{:04}", colour.codePrefix, random_.Between(1000, 9999)));
    v.SetField(vf::kKeyCode, fmt::format("K{:04}", random_.Between(0, 9999)));
    v.SetField(vf::kStockNumber, fmt::format("STK {:05}", random_.Between(0, 99999)));
    v.SetField(vf::kPurchasePrice, MoneyText(price, 0, 0.1));
    v.SetField(vf::kPolicyNumber, fmt::format("{:02}-{:04}-{:03}", random_.Between(10, 99),
                                              random_.Between(0, 9999), random_.Between(0, 999)));
    v.SetField(vf::kInsurerName, random_.Pick(words::kInsurers));
    v.SetField(vf::kInsurerPhone, Phone(town.areaCode));
    v.SetField(vf::kInsurerAgent, Person());
    v.SetField(vf::kBodyStyle, mm.body);
    v.SetField(vf::kColour, colour.name);
    v.SetField(vf::kCylinders, fmt::format("{}", mm.cylinders));
    v.SetField(vf::kLicenseState, town.state);
    v.SetField(
        vf::kLicensePlate,
        fmt::format("{}{}{} {:03}", static_cast<char>('A' + random_.Between(0, 25)),
                    static_cast<char>('A' + random_.Between(0, 25)),
                    static_cast<char>('A' + random_.Between(0, 25)), random_.Between(0, 999)));
    v.SetField(vf::kEngineSize, mm.liters);
    v.SetField(vf::kDoors, fmt::format("{}", mm.doors));
    const bool motorcycle = mm.body == std::string_view("Motorcycle");
    const bool manual = motorcycle || random_.Chance(0.25);
    v.SetField(vf::kTransmission, manual        ? words::kTransmissions[2]
                                  : year < 1990 ? words::kTransmissions[1]
                                                : words::kTransmissions[0]);
    v.SetField(vf::kDriveType, mm.drive);
    v.SetField(vf::kDealerCity, town.cityLine);
    v.SetField(vf::kDealerName, dealer);
    v.SetField(vf::kOwnerName, Person());
    v.SetField(vf::kPurchaseOdometer, fmt::format("{}", odometer));
    v.SetField(vf::kFuelType, mm.fuel);
    v.SetField(vf::kFrontTireSize, mm.tireSize);
    v.SetField(vf::kRearTireSize, mm.tireSize);
    const words::Tire& tire =
        motorcycle ? random_.Pick(words::kMotorcycleTires) : random_.Pick(words::kTires);
    v.SetField(vf::kTireBrand, tire.brand);
    v.SetField(vf::kTireModel, tire.model);
    const bool pickup = mm.body.substr(0, 6) == std::string_view("Pickup");
    v.SetField(vf::kFrontTirePressure, fmt::format("{}", mm.tirePressure));
    v.SetField(vf::kRearTirePressure, fmt::format("{}", mm.tirePressure + (pickup ? 5 : 0)));
    const bool diesel = mm.fuel == std::string_view("Diesel #2");
    v.SetField(vf::kOilType, diesel ? words::kDieselOil : random_.Pick(words::kOils));
    v.SetField(vf::kOilFilter, PartNumber(words::kOilFilter, modelNumber));
    v.SetField(vf::kOilCapacity, mm.oilCapacity);
    const bool longInterval = year >= 1994 && random_.Chance(0.5);
    v.SetField(vf::kOilIntervalMiles, longInterval ? "5000" : "3000");
    v.SetField(vf::kOilIntervalMonths, longInterval ? "6" : "3");
    v.SetField(vf::kSellerName, Person());
    // Some dates were kept with the time of day they were entered.
    v.SetField(vf::kPurchaseDate, random_.Chance(0.2)
                                      ? fmt::format("{} {:02}:{:02}", bought.Text(),
                                                    random_.Between(9, 19), random_.Between(0, 59))
                                      : DateText(bought, 0.1));

    // A loan, a warranty and a sale only where there was one; their fields stay blank otherwise.
    if (random_.Chance(boughtNew ? 0.7 : privateParty ? 0.1 : 0.35)) {
      const words::Town& lenderTown = random_.Pick(words::kTowns);
      v.SetField(vf::kLenderName, random_.Pick(words::kLenders));
      v.SetField(vf::kLenderAddress1, Street());
      v.SetField(vf::kLenderAddress2, random_.Chance(0.5)
                                          ? std::string("Loan Servicing Dept.")
                                          : fmt::format("P.O. Box {}", random_.Between(100, 9999)));
      v.SetField(vf::kLenderAddress3, lenderTown.cityLine);
      v.SetField(vf::kLenderPhone,
                 fmt::format("{}-{}-{:04}", lenderTown.areaCode, random_.Between(200, 999),
                             random_.Between(0, 9999)));
      v.SetField(vf::kLoanAmount, WholeText(price * 8 / 10 / 100 * 100, true, 0.1));
      v.SetField(vf::kLoanDate, DateText(bought, 0.1));
    }
    if (boughtNew) {
      v.SetField(vf::kWarrantyStart, DateText(bought, 0.1));
      v.SetField(vf::kWarrantyEnd, Day::FromCivil(boughtYear + 3, boughtMonth, boughtDay).Text());
      v.SetField(vf::kWarrantyMiles, "36000");
      v.SetField(vf::kWarrantyCompany, mm.maker);
      v.SetField(vf::kWarrantyTerms, "3 years / 36,000 miles bumper to bumper");
      v.SetField(vf::kWarrantyContact,
                 fmt::format("Customer Assistance 1-800-{}-{:04}", random_.Between(200, 999),
                             random_.Between(0, 9999)));
    } else if (!privateParty && random_.Chance(0.5)) {
      v.SetField(vf::kWarrantyStart, DateText(bought, 0.1));
      v.SetField(vf::kWarrantyEnd, Day{bought.number + 90}.Text());
      v.SetField(vf::kWarrantyMiles, "3000");
      v.SetField(vf::kWarrantyCompany, dealer);
      v.SetField(vf::kWarrantyTerms, "90 days / 3,000 miles powertrain");
      v.SetField(vf::kWarrantyContact, fmt::format("Service manager {}", Person()));
    } else {
      // Sold as is: the warranty ends the day it starts.
      v.SetField(vf::kWarrantyStart, DateText(bought, 0.1));
      v.SetField(vf::kWarrantyEnd, bought.Text());
      v.SetField(vf::kWarrantyMiles, "0");
      v.SetField(vf::kWarrantyTerms, "Sold as is, no warranty");
    }
    v.SetField(vf::kVehicleNotes, privateParty ? std::string("Bought used from a private party.")
                                               : fmt::format("Bought {} from {}.",
                                                             boughtNew ? "new" : "used", dealer));
    v.SetField(vf::kServiceNotes, random_.Pick(words::kServiceNotes));
    v.SetField(vf::kHistoryNotes,
               random_.Chance(0.3) ? std::string(random_.Pick(words::kHistoryNotes)) : "");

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
    v.SetField(vf::kOdometer, WholeText(odometer, false, 0.1));
    if (random_.Chance(0.2)) {
      v.SetField(vf::kBuyerName, Person());
      v.SetField(vf::kSaleDate, DateText(Day{day.number + random_.Between(10, 120)}, 0.1));
    }

    set_.vehicles.push_back(ImageOf(v));
    if (Edge() && index % 25 == 5) set_.vehicles.push_back(ImageOf(v));  // the same vehicle twice
    if (Edge() && index % 25 == 7) CaseTwin(v, key);
    if (Edge() && index % 25 == 9) Orphans(links.front());
  }

  // Writes one maintenance event with its parts and pictures; answers its linking fields.
  EventLink Event(const std::string& key, Day day, const std::string* sameDate, int odometer,
                  int vehicle, int e) {
    namespace mf = maintenance_field;
    const auto& service = random_.Pick(words::kServices);
    EventLink link{key, sameDate ? *sameDate : DateText(day, 0.03),
                   fmt::format("INV-{:06}", ++eventSerial_)};
    if (Edge() && (random_.Chance(0.03) || (vehicle == 1 && e == 1))) link.number.clear();
    if (Edge() && vehicle == 1 && e == 2) link.date = "13/45/1998";
    if (Edge() && vehicle == 1 && e == 3) link.date.clear();

    const bool accentedShop = Edge() && random_.Chance(0.05);
    const std::string_view shop =
        accentedShop ? random_.Pick(words::kAccentedShops) : random_.Pick(words::kShops);
    // The event's cost is its parts and, unless the owner did the work, the labour.
    const int partsCents = Parts(link, service);
    const bool self = shop == std::string_view("Self");
    const int cents =
        partsCents + (self ? 0 : 100 * random_.Between(service.minLabor, service.maxLabor));

    MaintenanceBuffer m;
    m.LayOut({});
    m.SetField(mf::kKey, link.key);
    m.SetField(mf::kDate, link.date);
    m.SetField(mf::kTimeOfDay,
               fmt::format("{:02}:{:02} {}", random_.Between(1, 12), random_.Between(0, 59),
                           random_.Chance(0.5) ? "AM" : "PM"));
    m.SetField(mf::kDescription, service.description);
    m.SetField(mf::kShop, shop);
    m.SetField(mf::kEventNumber, link.number);
    m.SetField(mf::kOdometer, fmt::format("{}", odometer));
    const bool forcedOdd = Edge() && vehicle == 1 && e == 5;
    m.SetField(mf::kCost, forcedOdd ? "$1,250" : MoneyText(cents / 100, cents % 100, 0.05));
    std::string note(random_.Pick(words::kNotes));
    if (accentedShop) note += " Re\xE7u merci, \xE0 bient\xF4t.";  // Reçu merci, à bientôt.
    m.SetField(mf::kNotes, note);
    set_.maintenance.push_back(ImageOf(m));
    set_.parts.insert(set_.parts.end(), std::make_move_iterator(pendingParts_.begin()),
                      std::make_move_iterator(pendingParts_.end()));
    pendingParts_.clear();

    Pictures(link);
    return link;
  }

  // Makes the event's part records (kept until the event itself is written, since the old
  // program wrote the event first); answers what they cost in cents.
  int Parts(const EventLink& link, const words::Service& service) {
    namespace pf = part_field;
    const int count = random_.Between(0, 6);
    int ownParts = 0;
    while (ownParts < 4 && !service.parts[ownParts].description.empty())
      ++ownParts;
    int cents = 0;
    for (int p = 0; p < count; ++p) {
      // The service's own parts first, then what the shop adds; no part twice in one event.
      const words::Part& part = p < ownParts ? service.parts[p] : words::kSupplies[p - ownParts];
      int quantity = 1;
      switch (part.quantity) {
        case words::Quantity::kOne:
          break;
        case words::Quantity::kPair:
          quantity = 2;
          break;
        case words::Quantity::kFour:
          quantity = 4;
          break;
        case words::Quantity::kPerCylinder:
          quantity = facts_.cylinders;
          break;
        case words::Quantity::kOilCapacity:
          quantity = facts_.oilQuarts;
          break;
      }
      const int unitCents = random_.Between(part.minCents, part.maxCents);
      cents += quantity * unitCents;
      PartBuffer record;
      record.LayOut({});
      record.SetField(pf::kKey, link.key);
      record.SetField(pf::kDate, link.date);
      record.SetField(pf::kLine, fmt::format("LINE {:02}", p + 1));
      record.SetField(pf::kQuantity, fmt::format("{}", quantity));
      record.SetField(pf::kDescription, part.description);
      record.SetField(pf::kPartNumber, PartNumber(part, facts_.modelNumber));
      record.SetField(pf::kUnitPrice, MoneyText(unitCents / 100, unitCents % 100, 0.05));
      record.SetField(pf::kVendor, random_.Pick(words::kVendors));
      pendingParts_.push_back(ImageOf(record));
    }
    return cents;
  }

  void Pictures(const EventLink& link) {
    namespace xf = image_field;
    const int roll = random_.Between(0, 9);
    const int count = roll < 6 ? 0 : roll < 9 ? 1 : 2;
    for (int p = 0; p < count; ++p) {
      ImageBuffer image;
      image.LayOut({});
      image.SetField(xf::kKey, link.key);
      image.SetField(xf::kDate, link.date);
      image.SetField(xf::kEventNumber, link.number);
      image.SetField(xf::kFileName, fmt::format("P{:07}.JPG", ++pictureSerial_));
      image.SetField(xf::kDescription, random_.Pick(words::kCaptions));
      set_.images.push_back(ImageOf(image));
    }
  }

  // A second vehicle whose key differs from `key` only in letter case, with a few events of
  // its own: the old program kept them apart, a case-blind key in the new database may not.
  void CaseTwin(VehicleBuffer v, const std::string& key) {
    const std::string twinKey = AsciiUpper(key);
    if (twinKey == key) return;
    v.SetField(vehicle_field::kKey, twinKey);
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
      m.SetField(maintenance_field::kKey, orphanKey);
      m.SetField(maintenance_field::kDate, of.date);
      m.SetField(maintenance_field::kDescription, "Orphaned record");
      m.SetField(maintenance_field::kEventNumber, fmt::format("INV-{:06}", ++eventSerial_));
      set_.maintenance.push_back(ImageOf(m));
      PartBuffer part;
      part.LayOut({});
      part.SetField(part_field::kKey, orphanKey);
      part.SetField(part_field::kDate, of.date);
      part.SetField(part_field::kDescription, "Orphaned part");
      set_.parts.push_back(ImageOf(part));
    }
  }

  const SampleOptions& options_;
  SampleSet& set_;
  Random random_;
  VehicleFacts facts_;
  std::vector<std::string> pendingParts_;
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
