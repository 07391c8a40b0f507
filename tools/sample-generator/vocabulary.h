#pragma once

#include <string_view>

// Words the sample records are made of. Texts are in Windows-1252, as the old program stored
// them; the accented ones are written as byte escapes for that reason.

namespace wl::sample::words {

struct MakeModel {
  std::string_view make;
  std::string_view model;
  std::string_view engine;
  int cylinders;
};

inline constexpr MakeModel kVehicles[] = {
    {"Ford", "F-150 XL", "4.9L I6", 6},
    {"Ford", "Taurus GL", "3.0L V6", 6},
    {"Ford", "Ranger XLT", "2.3L I4", 4},
    {"Ford", "Explorer Eddie Bauer", "4.0L V6", 6},
    {"Chevrolet", "Silverado 1500", "5.7L V8", 8},
    {"Chevrolet", "Cavalier RS", "2.2L I4", 4},
    {"Chevrolet", "Blazer LT", "4.3L V6", 6},
    {"Dodge", "Ram 2500", "5.9L Cummins", 6},
    {"Dodge", "Caravan SE", "3.3L V6", 6},
    {"Toyota", "Camry LE", "2.2L I4", 4},
    {"Toyota", "Corolla DX", "1.8L I4", 4},
    {"Toyota", "4Runner SR5", "3.4L V6", 6},
    {"Honda", "Accord EX", "2.2L I4", 4},
    {"Honda", "Civic LX", "1.6L I4", 4},
    {"Nissan", "Altima GXE", "2.4L I4", 4},
    {"Jeep", "Cherokee Sport", "4.0L I6", 6},
    {"Jeep", "Wrangler Sahara", "4.0L I6", 6},
    {"GMC", "Sierra SLE", "5.7L V8", 8},
    {"Buick", "LeSabre Custom", "3.8L V6", 6},
    {"Oldsmobile", "Cutlass Ciera", "3.1L V6", 6},
    {"Subaru", "Legacy Outback", "2.5L H4", 4},
    {"Volvo", "940 Wagon", "2.3L I4 Turbo", 4},
    {"Mazda", "Miata MX-5", "1.8L I4", 4},
    {"Volkswagen", "Jetta GL", "2.0L I4", 4},
    {"Harley-Davidson", "FLHT Electra Glide", "1340cc V-twin", 2},
};

// Makes and models with letters outside ASCII, for --edge-cases.
inline constexpr MakeModel kAccentedVehicles[] = {
    {"Citro\xEBn", "XM Break", "2.0L I4", 4},         // Citroën
    {"\x8Akoda", "Felicia Combi", "1.3L I4", 4},      // Škoda
    {"Renault", "M\xE9gane Coup\xE9", "1.6L I4", 4},  // Mégane Coupé
    {"Peugeot",
     "405 S\xE9rie Sp\xE9"
     "ciale",
     "1.9L I4", 4},
    {"Mercedes-Benz", "E 300 Diesel \x96 W124", "3.0L I6", 6},  // en dash
};

inline constexpr std::string_view kColors[] = {
    "White",      "Black",     "Silver Metallic", "Dark Green Metallic",
    "Bright Red", "Navy Blue", "Medium Blue",     "Tan",
    "Burgundy",   "Teal",      "Champagne",       "Charcoal Gray",
};

inline constexpr std::string_view kBodies[] = {
    "Sedan 4-door",  "Coupe 2-door", "Pickup regular cab", "Pickup extended cab",
    "Station wagon", "Minivan",      "Sport utility",      "Convertible",
};

inline constexpr std::string_view kTransmissions[] = {
    "4-speed automatic",
    "3-speed automatic",
    "5-speed manual",
    "4-speed manual",
};

inline constexpr std::string_view kDrives[] = {"Front-wheel", "Rear-wheel", "4WD part-time",
                                               "All-wheel"};

inline constexpr std::string_view kFuels[] = {"Unleaded 87", "Unleaded 89", "Premium 92",
                                              "Diesel #2"};

inline constexpr std::string_view kTires[] = {"P195/70R14", "P205/65R15",  "P215/70R15",
                                              "P235/75R15", "LT245/75R16", "P185/65R14"};

inline constexpr std::string_view kTireBrands[] = {"Goodyear Wrangler RT/S", "Michelin XW4",
                                                   "BFGoodrich T/A",         "Firestone Firehawk",
                                                   "Bridgestone Potenza",    "Cooper Trendsetter"};

inline constexpr std::string_view kOils[] = {"5W-30", "10W-30", "10W-40", "15W-40", "20W-50"};

inline constexpr std::string_view kInsurers[] = {
    "State Farm", "Allstate", "GEICO", "Farmers Insurance", "Nationwide", "Progressive", "USAA"};

inline constexpr std::string_view kFirstNames[] = {
    "James",   "Mary",  "Robert", "Linda", "Michael", "Barbara", "David",  "Susan",
    "Richard", "Karen", "Thomas", "Nancy", "Charles", "Betty",   "Daniel", "Sandra",
};

inline constexpr std::string_view kLastNames[] = {
    "Johnson", "Williams", "Brown",  "Miller",   "Davis",  "Anderson", "Taylor", "Thomas",
    "Moore",   "Jackson",  "Martin", "Thompson", "Garcia", "Clark",    "Lewis",  "Walker",
};

inline constexpr std::string_view kStreets[] = {
    "Main Street",     "Oak Avenue",    "Maple Drive",   "Route 9",    "Elm Street",
    "Industrial Pkwy", "Commerce Blvd", "Lakeview Road", "Highway 61", "Center Street",
};

inline constexpr std::string_view kCities[] = {
    "Springfield, IL 62704", "Columbus, OH 43215", "Madison, WI 53703", "Boise, ID 83702",
    "Albany, NY 12207",      "Dayton, OH 45402",   "Tulsa, OK 74103",   "Fresno, CA 93721",
    "Spokane, WA 99201",     "Lansing, MI 48933",
};

inline constexpr std::string_view kDealers[] = {
    "Hometown Ford", "Valley Chevrolet",     "Lakeside Toyota",
    "Capitol Honda", "Ridge Motors",         "Private party",
    "Sunset Dodge",  "Northgate Auto Sales", "Main Street Motors",
};

inline constexpr std::string_view kShops[] = {
    "Quick Lube", "Dealer service dept.", "Midas Muffler",      "Jiffy Lube", "Sears Auto Center",
    "Pep Boys",   "Joe's Garage",         "Firestone Complete", "Self",       "NAPA AutoCare",
};

// Accented shop and town names for --edge-cases.
inline constexpr std::string_view kAccentedShops[] = {
    "Garage M\xFCller & S\xF6hne",  // Müller & Söhne
    "Atelier Fran\xE7ois",          // François
    "Taller Pe\xF1"
    "a",                      // Peña
    "Autoservice Z\xFCrich",  // Zürich
    "\x8Akoda Servis Brno",   // Škoda
};

// A kind of maintenance event with the parts it typically uses.
struct Service {
  std::string_view description;
  int minCost;
  int maxCost;
  std::string_view parts[4];
};

inline constexpr Service kServices[] = {
    {"Oil and filter change", 18, 35, {"Oil filter", "Motor oil 1 qt", "Drain plug gasket", ""}},
    {"Tire rotation and balance", 15, 40, {"Wheel weight set", "Valve stem", "", ""}},
    {"Replace front brake pads",
     60,
     180,
     {"Brake pad set front", "Brake fluid DOT 3", "Caliper slide pin kit", "Rotor front"}},
    {"Replace rear brake shoes",
     70,
     160,
     {"Brake shoe set rear", "Wheel cylinder", "Brake spring kit", ""}},
    {"Tune-up", 90, 260, {"Spark plug", "Distributor cap", "Rotor", "Plug wire set"}},
    {"Replace air filter", 12, 30, {"Air filter", "", "", ""}},
    {"Coolant flush", 45, 95, {"Antifreeze 1 gal", "Thermostat", "Radiator cap", ""}},
    {"Replace battery", 55, 120, {"Battery Group 24", "Terminal protector", "", ""}},
    {"Transmission service", 70, 150, {"Transmission filter", "ATF 1 qt", "Pan gasket", ""}},
    {"Replace serpentine belt", 40, 110, {"Serpentine belt", "Belt tensioner", "", ""}},
    {"Replace wiper blades", 10, 30, {"Wiper blade 20 in", "Wiper blade 18 in", "", ""}},
    {"State inspection", 15, 40, {"Inspection sticker", "", "", ""}},
    {"Replace muffler", 80, 220, {"Muffler", "Exhaust clamp", "Exhaust hanger", ""}},
    {"Wheel alignment", 45, 80, {"Alignment shim", "", "", ""}},
    {"Replace headlamp", 12, 45, {"Headlamp 9006", "", "", ""}},
    {"Replace water pump", 150, 380, {"Water pump", "Water pump gasket", "Antifreeze 1 gal", ""}},
};

inline constexpr std::string_view kVendors[] = {
    "NAPA Auto Parts",     "AutoZone", "Advance Auto Parts", "Western Auto", "Dealer parts counter",
    "O'Reilly Auto Parts", "Pep Boys", "Carquest",
};

inline constexpr std::string_view kBrands[] = {"ACD",   "MC",  "FRAM",  "WIX",
                                               "BOSCH", "NGK", "ACDEL", "MOOG"};

inline constexpr std::string_view kNotes[] = {
    "Customer reports noise at highway speed; checked OK.",
    "Used synthetic blend. Next due in 3,000 miles.",
    "Warranty work - no charge for labor.",
    "Found small oil leak at valve cover, monitor.",
    "Coupon applied.",
    "Left rear tire patched, nail in tread.",
    "Shop recommends replacing timing belt at 90k.",
    "Done at home in the driveway on a Saturday.",
    "Paid cash. Receipt in the glove box folder.",
    "",
};

inline constexpr std::string_view kCaptions[] = {
    "Receipt",
    "Odometer reading",
    "Old part next to new part",
    "Damage before repair",
    "Work order",
    "Tire tread depth",
    "Under the hood",
    "Invoice page 1",
};

}  // namespace wl::sample::words
