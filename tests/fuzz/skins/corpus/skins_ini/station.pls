[playlist]
NumberOfEntries=1
File1=http://x/y
Title1=Radio = one
[playlist]
File1=dup
