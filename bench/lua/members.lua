-- Methods and members of an object in a loop: 5 x 10^6 rounds over a vector's x, y and z and its Len
-- method.
local Vector = {}
Vector.__index = Vector
function Vector.new() return setmetatable({ x = 0.0, y = 0.0, z = 0.0 }, Vector) end
function Vector:Len() return math.sqrt(self.x * self.x + self.y * self.y + self.z * self.z) end

local v = Vector.new()
local total = 0.0
for i = 0, 4999999 do
  v.x = (i % 256) * 0.5
  v.y = v.x + 1.0
  v.z = v.y - v.x * 0.25
  total = total + v:Len() * 0.001
end
print(total)
