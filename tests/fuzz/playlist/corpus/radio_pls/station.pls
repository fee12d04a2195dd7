[playlist]
numberofentries=1
File1=http://1.2.3.4:8000/
Title1=(#1 - 5/100) Rock FM
Length1=-1
Version=2
